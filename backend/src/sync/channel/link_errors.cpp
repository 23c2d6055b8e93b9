// The texts of the transport's errors, as the user reads them in a sync result or the log.
#include "sync/channel/link_errors.h"

#include <fmt/format.h>

namespace tsl::sync {

namespace {

// Each error_text passes std::visit one callable that Overloaded builds from several lambdas, and
// the alternative the variant holds picks the lambda that runs. There is no catch-all lambda, so
// an alternative without a matching one does not compile. Errors nest by layer: a SyncError may
// hold a LinkError, which may hold a ChannelError or a WireError, and the wrapping lambdas hand
// the inner value to its own overload and add no words of their own.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Clang before 17 deduces no aggregate's arguments without it.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::string error_text(const WireError& error) {
  return std::visit(
      Overloaded{
          [](const wire_error::FrameTooLarge& e) {
            // A claimed length of 65536 reads "frame claims 65536 bytes, over the 65535 limit";
            // the limit is printed from the constant, so the text follows when the constant
            // changes.
            return fmt::format("frame claims {} bytes, over the {} limit", e.length, kMaxFrameBody);
          },
          [](const wire_error::MessageTooLarge& e) {
            return fmt::format("message reached {} bytes, over the {} limit", e.length,
                               kMaxMessageBytes);
          },
          [](const wire_error::Malformed& e) {
            return fmt::format("malformed wire data: {}", e.detail);
          },
      },
      error);
}

std::string error_text(const ChannelError& error) {
  return std::visit(
      Overloaded{
          [](const channel_error::NotPaired&) -> std::string {
            // A bare literal would make this lambda return const char*, and std::visit needs one
            // return type from all of them, hence the spelled-out std::string here and below.
            return "the device on the other end is not paired with this vault";
          },
          [](const channel_error::HandshakeFailed&) -> std::string {
            return "the secure channel could not be established";
          },
          [](const channel_error::TooLarge& e) {
            return fmt::format("message of {} bytes exceeds {}", e.length, kMaxTransportPlaintext);
          },
          [](const channel_error::Noise& e) {
            return fmt::format("secure channel error: {}", e.description);
          },
      },
      error);
}

std::string error_text(const LinkError& error) {
  return std::visit(
      Overloaded{
          [](const link_error::Closed&) -> std::string { return "the connection closed"; },
          [](const link_error::HandshakeTimeout&) -> std::string {
            return "the other device did not complete the handshake in time";
          },
          [](const link_error::Silent&) -> std::string {
            return "the other device stopped responding";
          },
          [](const link_error::MessageTimeout&) -> std::string {
            return "the other device took too long to send a message";
          },
          [](const link_error::ExchangeTimeout&) -> std::string {
            return "the exchange took too long";
          },
          [](const link_error::NothingAnswered& e) {
            return fmt::format("nothing answered at {}", e.address);
          },
          [](const link_error::Io& e) {
            return fmt::format("connection error: {}", e.error.message());
          },
          [](const link_error::Channel& e) { return error_text(e.error); },
          [](const link_error::Wire& e) { return error_text(e.error); },
      },
      error);
}

// Local text comes out exactly as stored, while Unexpected gets a lead-in that puts the cause on
// the other device.
std::string error_text(const SyncError& error) {
  return std::visit(
      Overloaded{
          [](const sync_error::Link& e) { return error_text(e.error); },
          [](const sync_error::Unexpected& e) {
            return fmt::format("the other device sent something unexpected: {}", e.text);
          },
          [](const sync_error::Local& e) { return e.text; },
      },
      error);
}

}  // namespace tsl::sync
