// Frames on real loopback sockets: the length limits on both sides, buffering across reads, and
// how the end of a stream, a silent peer and a reset connection are told apart.
#include "sync/channel/framing.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>
#include <vector>

#include "sync/loopback.h"

namespace tsl::sync {
namespace {

using testing::run_one;
using testing::socket_pair;
using testing::write_bytes;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

Bytes frame_of(std::uint32_t claimed, std::size_t body_bytes, std::uint8_t fill = 7) {
  Bytes frame(4 + body_bytes, fill);
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(claimed >> (24 - 8 * i));
  return frame;
}

template <class T>
std::string text_of(const Result<T, LinkError>& outcome) {
  return outcome ? "(no error)" : error_text(outcome.error());
}

class FramingTest : public ::testing::Test {
 protected:
  FramingTest() : pair_(socket_pair(io_)), stream_(std::move(pair_.near), 200ms) {}

  Result<Bytes, LinkError> read() { return run_one(io_, read_frame(stream_)); }

  asio::io_context io_;
  testing::SocketPair pair_;
  FramedStream stream_;
};

// Messages go in lock step: a small last frame held back for the delayed acknowledgement would
// cost each page 40 ms. The dialled end and the accepted end alike.
TEST_F(FramingTest, EitherEndOfAConnectionSendsItsFramesWithoutDelay) {
  FramedStream accepted(std::move(pair_.far));
  for (FramedStream* stream : {&stream_, &accepted}) {
    asio::ip::tcp::no_delay option;
    stream->socket().get_option(option);
    EXPECT_TRUE(option.value());
  }
}

TEST_F(FramingTest, TakesTheLargestFrameAndRefusesOneMoreAsSoonAsItsHeaderIsIn) {
  write_bytes(pair_.far, frame_of(65535, 65535));
  const auto body = read();
  ASSERT_TRUE(body) << text_of(body);
  EXPECT_EQ(*body, Bytes(65535, 7));
  // The body is never sent: the refusal cannot be waiting for it.
  write_bytes(pair_.far, frame_of(65536, 0));
  EXPECT_EQ(text_of(read()), "frame claims 65536 bytes, over the 65535 limit");
}

TEST_F(FramingTest, RefusesToWriteABodyOverTheLimitAndWritesNothing) {
  auto refused = run_one(io_, write_frame(stream_, Bytes(65536, 1)));
  ASSERT_FALSE(refused);
  EXPECT_EQ(error_text(refused.error()), "frame claims 65536 bytes, over the 65535 limit");
  auto empty = run_one(io_, write_frame(stream_, Bytes{}));
  ASSERT_TRUE(empty);
  stream_.socket().close();
  Bytes received(16);
  std::error_code error;
  const std::size_t got = asio::read(pair_.far, asio::buffer(received), error);
  EXPECT_EQ(error, asio::error::eof);
  EXPECT_EQ(Bytes(received.begin(), received.begin() + static_cast<long>(got)), Bytes(4, 0));
}

TEST_F(FramingTest, TwoFramesArrivingTogetherAreReadOneAfterTheOtherFromTheBuffer) {
  Bytes both = frame_of(3, 3, 1);
  const Bytes second = frame_of(2, 2, 2);
  both.insert(both.end(), second.begin(), second.end());
  write_bytes(pair_.far, both);
  const auto first = read();
  ASSERT_TRUE(first) << text_of(first);
  EXPECT_EQ(*first, Bytes(3, 1));
  // Nothing more can come from the stream now: the second frame must already be buffered.
  stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_receive);
  const auto next = read();
  ASSERT_TRUE(next) << text_of(next);
  EXPECT_EQ(*next, Bytes(2, 2));
  EXPECT_EQ(text_of(read()), "the connection closed");
}

TEST_F(FramingTest, TellsAnEndedStreamFromASilentPeerAndAFailedOne) {
  write_bytes(pair_.far, frame_of(10, 3));
  EXPECT_EQ(text_of(read()), "the other device stopped responding");

  pair_.far.shutdown(asio::ip::tcp::socket::shutdown_send);
  EXPECT_EQ(text_of(read()), "the connection closed");
}

// Bounds beyond each read's own: a message's, an exchange's, and the other end that stops taking
// bytes. Each ends long before the 10 s read deadline.
TEST_F(FramingTest, AMessageAnExchangeAndAWriteNobodyTakesEndWithinTheirBounds) {
  enum class What { Message, ExchangeRead, ExchangeWrite, StalledWrite };
  const struct {
    What what;
    std::string_view text;
  } cases[] = {
      {What::Message, "the other device took too long to send a message"},
      {What::ExchangeRead, "the exchange took too long"},
      {What::ExchangeWrite, "the exchange took too long"},
      {What::StalledWrite, "the other device stopped responding"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testing::SocketPair pair = socket_pair(io_);
    // Small buffers: the writes wait before a MiB has moved, which would grow the exchange's bound.
    pair.near.set_option(asio::socket_base::send_buffer_size(16384));
    pair.far.set_option(asio::socket_base::receive_buffer_size(16384));
    const auto read_deadline = c.what == What::StalledWrite ? 300ms : 10000ms;
    FramedStream stream(std::move(pair.near), read_deadline, 300ms);
    if (c.what == What::Message) stream.begin_message();
    if (c.what == What::ExchangeRead || c.what == What::ExchangeWrite) stream.bound_exchange(300ms);
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    if (c.what == What::Message || c.what == What::ExchangeRead) {
      // Part of a frame, and then nothing.
      write_bytes(pair.far, Bytes{0, 0});
      text = text_of(run_one(io_, read_frame(stream)));
    } else {
      // The far end never reads: the writes fill its buffers, then one waits.
      const Bytes body(65535, 1);
      Result<void, LinkError> written;
      while (written && std::chrono::steady_clock::now() - start < 5s) written = run_one(io_, write_frame(stream, body));
      text = text_of(written);
    }
    EXPECT_EQ(text, c.text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  }
}

// The exchange's bound grows with what the exchange credits, never with bytes alone: a peer that
// streams frames nobody asked for runs into it as soon as one that sends nothing would.
TEST_F(FramingTest, AnExchangesBoundGrowsWithCreditedBytesAloneNotWithTheFramesThatMove) {
  for (const std::uint64_t credited : {std::uint64_t{0}, std::uint64_t{1} << 20}) {
    SCOPED_TRACE(credited);
    testing::SocketPair pair = socket_pair(io_);
    FramedStream stream(std::move(pair.near), 10000ms);
    stream.bound_exchange(300ms);
    stream.credit_exchange(credited);
    const Bytes frame = frame_of(65535, 65535);
    const auto start = std::chrono::steady_clock::now();
    std::thread flood([&] {
      std::error_code error;
      while (!error && std::chrono::steady_clock::now() - start < 1500ms) {
        asio::write(pair.far, asio::buffer(frame), error);
      }
      pair.far.shutdown(asio::ip::tcp::socket::shutdown_send, error);
    });
    Result<Bytes, LinkError> read_back = Bytes{};
    std::uint64_t frames = 0;
    while (read_back) {
      read_back = run_one(io_, read_frame(stream));
      frames += read_back ? 1 : 0;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    stream.socket().close();
    flood.join();
    EXPECT_GT(frames, 16u) << "the frames moved more than a MiB";
    if (credited == 0) {
      EXPECT_EQ(text_of(read_back), "the exchange took too long");
      EXPECT_LT(took, 1200ms);
    } else {
      EXPECT_EQ(text_of(read_back), "the connection closed") << "a MiB credited is four seconds more";
    }
  }
}

TEST_F(FramingTest, AResetConnectionIsAnIoError) {
  write_bytes(pair_.far, frame_of(10, 3));
  // Closing with a zero linger time resets the connection instead of ending it.
  pair_.far.set_option(asio::socket_base::linger(true, 0));
  pair_.far.close();
  EXPECT_EQ(text_of(read()), "connection error: Connection reset by peer");
}

TEST_F(FramingTest, BodiesOfEveryLengthUpToTheLimitRoundTrip) {
  asio::io_context& io = io_;
  FramedStream far(std::move(pair_.far));
  for (std::size_t length : {0u, 1u, 16383u, 16384u, 16385u, 65535u}) {
    SCOPED_TRACE(length);
    const Bytes body(length, static_cast<std::uint8_t>(length));
    auto [written, read_back] = testing::run_all(io, write_frame(far, body), read_frame(stream_));
    ASSERT_TRUE(written);
    ASSERT_TRUE(read_back) << text_of(read_back);
    EXPECT_EQ(*read_back, body);
  }
}

}  // namespace
}  // namespace tsl::sync
