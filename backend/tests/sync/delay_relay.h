#pragma once
// A relay on 127.0.0.1 that holds every byte for a fixed time in each direction before handing it
// on, as a slow link would: a device dials the relay, the relay dials the target. Each connection
// runs on threads of its own; when one end closes, the other sees the close after the same delay.
#include <sys/socket.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tsl::sync::testing {

class DelayRelay {
 public:
  DelayRelay(asio::ip::tcp::endpoint target, std::chrono::milliseconds delay)
      : target_(target), delay_(delay), acceptor_(io_, {asio::ip::make_address_v4("127.0.0.1"), 0}) {
    accepting_ = std::thread([this] { accept_all(); });
  }
  ~DelayRelay() {
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);  // wakes the blocked accept
    accepting_.join();
    for (auto& link : links_) link->close();
    for (auto& link : links_) link->join();
  }
  DelayRelay(const DelayRelay&) = delete;
  DelayRelay& operator=(const DelayRelay&) = delete;

  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  // The connections relayed so far.
  std::size_t connections() const { return connections_; }

 private:
  // Bytes read from one end, due at the other end at `due`; none for the end of the stream.
  struct Chunk {
    std::chrono::steady_clock::time_point due;
    std::vector<std::uint8_t> bytes;
  };

  class Direction {
   public:
    Direction(asio::ip::tcp::socket& from, asio::ip::tcp::socket& to, std::chrono::milliseconds delay)
        : from_(from), to_(to), delay_(delay) {}
    void start() {
      reader_ = std::thread([this] { read_all(); });
      writer_ = std::thread([this] { write_all(); });
    }
    void join() {
      reader_.join();
      writer_.join();
    }

   private:
    void read_all() {
      std::vector<std::uint8_t> buffer(65536);
      while (true) {
        std::error_code error;
        const std::size_t got = from_.read_some(asio::buffer(buffer), error);
        std::lock_guard lock(mutex_);
        queue_.push_back(Chunk{std::chrono::steady_clock::now() + delay_,
                               std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + (error ? 0 : got))});
        ready_.notify_one();
        if (error) return;
      }
    }
    void write_all() {
      while (true) {
        Chunk chunk;
        {
          std::unique_lock lock(mutex_);
          ready_.wait(lock, [&] { return !queue_.empty(); });
          chunk = std::move(queue_.front());
          queue_.pop_front();
        }
        std::this_thread::sleep_until(chunk.due);
        std::error_code error;
        if (chunk.bytes.empty()) {
          to_.shutdown(asio::ip::tcp::socket::shutdown_send, error);
          return;
        }
        asio::write(to_, asio::buffer(chunk.bytes), error);
        if (error) {
          from_.shutdown(asio::ip::tcp::socket::shutdown_receive, error);
          // The reader ends on its own with the end of the stream it sees next.
        }
      }
    }

    asio::ip::tcp::socket& from_;
    asio::ip::tcp::socket& to_;
    std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Chunk> queue_;
    std::thread reader_;
    std::thread writer_;
  };

  struct Link {
    Link(asio::ip::tcp::socket near, asio::ip::tcp::socket far, std::chrono::milliseconds delay)
        : near_(std::move(near)), far_(std::move(far)), up_(near_, far_, delay), down_(far_, near_, delay) {
      // A link hands bytes on as they come; the relay's own sockets must not hold them back.
      std::error_code ignored;
      near_.set_option(asio::ip::tcp::no_delay(true), ignored);
      far_.set_option(asio::ip::tcp::no_delay(true), ignored);
      up_.start();
      down_.start();
    }
    void close() {
      for (auto* socket : {&near_, &far_}) ::shutdown(socket->native_handle(), SHUT_RDWR);
    }
    void join() {
      up_.join();
      down_.join();
    }
    asio::ip::tcp::socket near_;
    asio::ip::tcp::socket far_;
    Direction up_;
    Direction down_;
  };

  void accept_all() {
    while (true) {
      std::error_code error;
      asio::ip::tcp::socket near(io_);
      acceptor_.accept(near, error);
      if (error) return;
      asio::ip::tcp::socket far(io_);
      far.connect(target_, error);
      if (error) continue;
      links_.push_back(std::make_unique<Link>(std::move(near), std::move(far), delay_));
      ++connections_;
    }
  }

  asio::ip::tcp::endpoint target_;
  std::chrono::milliseconds delay_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread accepting_;
  std::list<std::unique_ptr<Link>> links_;  // touched by the accepting thread until it is joined
  std::atomic<std::size_t> connections_{0};
};

}  // namespace tsl::sync::testing
