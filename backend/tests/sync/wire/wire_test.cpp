// Whole messages over a real channel: how they are cut into pieces and frames, the joined
// message's limit, the pieces a receiver refuses, and the messages it does not take.
#include "sync/wire/wire.h"

#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "sync/channels.h"

namespace tsl::sync {
namespace {

using testing::run_all;
using testing::run_one;
using Bytes = std::vector<std::uint8_t>;

// Each expected pair is the more flag and the slice's length. A full slice has 65518 bytes; with
// the flag byte and the 16 bytes that encryption adds it fills a frame of 65535. Twice 65518 gives
// two full slices and no empty third, while an empty message still gives one piece, or nothing
// would be sent for it.
TEST(SplitMessage, CutsFullSlicesAndNeverEndsWithAnEmptyPiece) {
  struct Case {
    std::size_t length;
    std::vector<std::pair<bool, std::size_t>> pieces;
  };
  const Case cases[] = {
      {0, {{false, 0}}},
      {1, {{false, 1}}},
      {65518, {{false, 65518}}},
      {65519, {{true, 65518}, {false, 1}}},
      {2 * 65518, {{true, 65518}, {false, 65518}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const Bytes bytes(c.length, 1);
    std::vector<std::pair<bool, std::size_t>> got;
    std::size_t offset = 0;
    for (const Piece& piece : split_message(bytes)) {
      // The slices point into the message itself, back to back, so the message has to outlive
      // them.
      EXPECT_EQ(piece.slice.data(), bytes.data() + offset);
      offset += piece.slice.size();
      got.emplace_back(piece.more, piece.slice.size());
    }
    EXPECT_EQ(got, c.pieces);
  }
}

class WireTest : public ::testing::Test {
 protected:
  WireTest() : pair_(testing::channel_pair(io_, testing::new_keyed_device(), testing::new_keyed_device())) {}

  SecureChannel& sender() { return *pair_.initiator; }
  SecureChannel& receiver() { return *pair_.responder; }

  // The frames' bodies as they arrive, before any decryption.
  std::vector<std::size_t> frame_sizes(std::size_t count) {
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < count; ++i) {
      auto frame = run_one(io_, read_frame(receiver().stream()));
      EXPECT_TRUE(frame);
      if (frame) sizes.push_back(frame->size());
    }
    return sizes;
  }

  // One encrypted piece exactly as given, flag byte included.
  void send_piece(const Bytes& plaintext) {
    // Encrypting with the sender's own transport gives a frame that the receiver can decrypt, so
    // what it refuses is the plaintext alone.
    auto ciphertext = channel_encrypt(sender().transport(), plaintext);
    ASSERT_TRUE(ciphertext);
    ASSERT_TRUE(run_one(io_, write_frame(sender().stream(), *ciphertext)));
  }

  // A message that arrives after all becomes a text equal to no expected error, so the caller's
  // comparison fails and shows it.
  std::string received_error() {
    auto message = run_one(io_, recv_message(receiver()));
    return message ? "(a message)" : error_text(message.error());
  }

  // Declared before pair_, which is built from it: members are initialised in this order and
  // destroyed in reverse.
  asio::io_context io_;
  testing::ChannelPair pair_;
};

TEST_F(WireTest, AnEmptyMessageIsOneFrameOfSeventeenBytes) {
  ASSERT_TRUE(run_one(io_, send_bytes(sender(), {})));
  EXPECT_EQ(frame_sizes(1), std::vector<std::size_t>{17});
}

TEST_F(WireTest, OneByteOverAPieceTravelsAsAFullFrameAndAnEighteenByteOne) {
  ASSERT_TRUE(run_one(io_, send_bytes(sender(), Bytes(65519, 'x'))));
  EXPECT_EQ(frame_sizes(2), (std::vector<std::size_t>{65535, 18}));
}

TEST_F(WireTest, MessagesOfEveryKindRoundTripWithTheirTextsAndLargeNumbersExact) {
  NoteBody note;
  note.id = std::string(32, 'a');
  note.title = "Ünïcode \"quoted\" \\ back\nslash";
  note.content = std::string(200000, 'z') + "\t€";  // several pieces
  note.created = note.updated = "2024-01-01T00:00:00Z";
  // A double steps by 256 in this range and would turn the 12345 into 12288, so a number that
  // passed through one would not come back equal.
  const std::uint64_t near_2_60 = (std::uint64_t{1} << 60) + 12345;
  const std::vector<Message> messages = {
      message::Begin{},
      message::Offer{1, {{note.id, std::string(64, 'f')}}, near_2_60, near_2_60 - 1, 51413},
      message::Send{1, {note}, {Deletion{note.id, near_2_60, 1}}, {}, {}, true},
      message::Ack{1, near_2_60, 18446744073709551615u},
  };
  for (const Message& message : messages) {
    // Sending and receiving run together: the note's message takes at least four pieces, and a
    // send with no reader could wait for room in the connection's buffers.
    auto [sent, received] = run_all(io_, send_message(sender(), message), recv_message(receiver()));
    ASSERT_TRUE(sent);
    ASSERT_TRUE(received) << error_text(received.error());
    EXPECT_EQ(*received, message);
  }
}

TEST_F(WireTest, AcceptsAMessageOfExactlyTheLimit) {
  // 65518 goes 1024 times into 67108864 with 18432 bytes left, so 1025 pieces arrive. Their flag
  // bytes do not count towards the limit, or this message would be over it.
  const Bytes largest(67108864, 'm');
  auto [sent, received] = run_all(io_, send_bytes(sender(), largest), recv_bytes(receiver()));
  ASSERT_TRUE(sent);
  ASSERT_TRUE(received) << error_text(received.error());
  EXPECT_EQ(received->size(), largest.size());
  EXPECT_TRUE(std::equal(largest.begin(), largest.end(), received->view().begin()));
}

TEST_F(WireTest, RefusesAMessageOneByteOverTheLimitOnThePieceThatCrossesIt) {
  auto [sent, received] =
      run_all(io_, send_bytes(sender(), Bytes(67108865, 'm')), recv_bytes(receiver()));
  // The limit binds the receiver, not the sender. The excess byte sits in the last piece, so the
  // whole message has been sent when the refusal comes.
  ASSERT_TRUE(sent);
  ASSERT_FALSE(received);
  EXPECT_EQ(error_text(received.error()), "message reached 67108865 bytes, over the 67108864 limit");
}

TEST_F(WireTest, RefusesPiecesThatAreEmptyOrCarryAnUnknownFlag) {
  // No flag byte at all, unlike an empty message, whose single piece holds one. The refusal leaves
  // the channel usable: the next piece is decrypted and judged on its own.
  send_piece({});
  EXPECT_EQ(received_error(), "malformed wire data: empty message piece");
  send_piece({2, '{'});
  EXPECT_EQ(received_error(), "malformed wire data: unrecognised continuation flag");
}

TEST_F(WireTest, AFrameThatDoesNotDecryptEndsTheMessage) {
  ASSERT_TRUE(run_one(io_, write_frame(sender().stream(), {})));
  EXPECT_EQ(received_error(), "the secure channel could not be established");
}

TEST_F(WireTest, RefusesWhatIsNoMessageAndAnotherProtocolVersion) {
  // The version is compared once the message has been read with the right types: 2 fits the field
  // and gets the advice to update, while -1 does not fit and gets a parse error with its column.
  const struct {
    std::string_view sent;
    std::string_view error;
  } cases[] = {
      {R"({"t":"Begin","v":2})",
       "the other device sent something unexpected: the other device runs a different Tessaline "
       "version (its sync protocol is 2, this one uses 1); update both to the same version"},
      {R"({"t":"Begin","v":1} x)",
       "the other device sent something unexpected: trailing characters at line 1 column 21"},
      {R"({"t":"Begin","v":-1})",
       "the other device sent something unexpected: invalid value: integer `-1`, expected u32 at "
       "line 1 column 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    ASSERT_TRUE(run_one(io_, send_bytes(sender(), bytes_of(c.sent))));
    EXPECT_EQ(received_error(), c.error);
  }
  // Whitespace after the object is no fault.
  ASSERT_TRUE(run_one(io_, send_bytes(sender(), bytes_of("{\"t\":\"Ready\",\"v\":1} \r\n\t"))));
  auto ready = run_one(io_, recv_message(receiver()));
  ASSERT_TRUE(ready);
  EXPECT_EQ(*ready, Message(message::Ready{}));
}

TEST_F(WireTest, AClosedChannelEndsTheMessageWithTheLinksError) {
  // Destroying the initiator closes its end; sender() must not be used after this.
  pair_.initiator.reset();
  EXPECT_EQ(received_error(), "the connection closed");
}

}  // namespace
}  // namespace tsl::sync
