// The poll loop of a POP3 download run and the store side of its session.
#include "net/pop3_download.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "mime/arriving_header.h"
#include "mime/mail_header.h"
#include "net/pop3_session.h"
#include "platform/file_io.h"
#include "platform/local_encoding.h"
#include "platform/paths.h"
#include "platform/tcp_socket.h"

namespace zuv::net {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kWorkFile[] = "test2.bin";

// Messages go to the mail store, ids to MessIDTbl, commands to the socket's
// output queue.
class StoreSink : public Pop3Sink {
 public:
  StoreSink(const AppSettings& settings, CSQMailBoxDoc& doc, Ui& ui, const Pop3Options& options)
      : settings_(settings), doc_(doc), ui_(ui), options_(options) {}

  void connect(int fd, const std::string& host) {
    fd_ = fd;
    host_ = host;
  }

  std::string output;  // commands not yet written
  std::unique_ptr<TlsChannel> tls;
  // The handshake runs in the run's steps like everything else, within one
  // wait from its start however the server spreads its bytes; commands the
  // session queues meanwhile go out after it.
  bool handshaking = false;
  Clock::time_point handshakeEnds;

  bool startTls() override {
    std::string error;
    tls = TlsChannel::begin(fd_, host_, options_.tls, error);
    if (!tls) {
      ui_.message(error, "TLS", Buttons::Ok);
      return false;
    }
    handshaking = true;
    handshakeEnds = Clock::now() + options_.wait;
    return true;
  }
  ssize_t read(char* buffer, std::size_t size) { return tls ? tls->read(buffer, size) : ::recv(fd_, buffer, size, 0); }
  ssize_t write(const char* data, std::size_t size) {
    return tls ? tls->write(data, size) : ::send(fd_, data, size, MSG_NOSIGNAL);
  }

  void send(const std::string& command) override { output += command; }
  bool knownId(const std::string& uid) override { return doc_.FindMessageId(uid) > 0; }
  void recordId(const std::string& uid) override { doc_.AddMessageId(uid); }
  void refillInbox() override {
    if (options_.refillInbox) options_.refillInbox();
  }

  // The message streams to the work file, private from its first byte like
  // every file of received mail; only its header is kept in memory
  // (ArrivingHeader) for the list columns.
  bool beginMessage() override {
    header_.clear();
    file_.reset(createPrivateFile(kWorkFile));
    if (!file_) ui_.message(std::string("Can't open data: ") + kWorkFile + "\n", {}, Buttons::Ok);
    writeFailed_ = false;
    return file_ != nullptr;
  }
  void messageData(std::string_view bytes) override {
    if (file_ && std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) writeFailed_ = true;
    header_.add(bytes);
  }
  void dropMessage() override {
    file_.reset();
    header_.clear();
    std::error_code ignored;
    std::filesystem::remove(nativePath(kWorkFile), ignored);
  }

  bool storeMessage(const std::string& size) override {
    const bool written = file_ && !writeFailed_ && std::fflush(file_.get()) == 0;
    file_.reset();
    if (!written) {
      ui_.message(std::string("Can't write data: ") + kWorkFile + "\n", {}, Buttons::Ok);
      return false;
    }
    CMailHeaderInfo header;
    header.ParseHeaderLines(header_.lines(), ui_);
    const bool junk = settings_.mailFilter == 1 && doc_.FindAddressRow(header.GetFrom()) == 0;
    const std::pair<MailColumn, std::string> values[] = {
        {MailColumn::Subject, header.GetSubject()}, {MailColumn::AddressFrom, header.GetFrom()},
        {MailColumn::AddressTo, header.GetTo()},    {MailColumn::Date, header.GetDate()},
        {MailColumn::Attach, AttachColumnFor(header.GetContentType())}, {MailColumn::Priority, "2"},
        {MailColumn::Read, "1"},                    {MailColumn::State, junk ? "3" : "1"},
        {MailColumn::Size, size}};
    for (const auto& [column, value] : values) doc_.SetPending(column, value);
    return doc_.StoreMessage(kWorkFile) == 0;
  }

 private:
  const AppSettings& settings_;
  CSQMailBoxDoc& doc_;
  Ui& ui_;
  const Pop3Options& options_;
  int fd_ = -1;
  std::string host_;
  struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, CloseFile> file_;
  bool writeFailed_ = false;
  ArrivingHeader header_;
};

// The working copies, each cut to its field size; an empty one is warned
// about and the run goes on.
struct WorkingCopies {
  std::string server, port, user, password;
};

WorkingCopies takeWorkingCopies(const AppSettings& s, Ui& ui) {
  struct Field {
    const std::string& value;
    std::string& copy;
    std::size_t limit;
    const char* warning;
    const char* caption;
  };
  WorkingCopies w;
  const Field fields[] = {
      {s.pop3Server, w.server, 254, "設定 － POP3サーバー から、\n受信メール(POP3)サーバを\n入力して下さい。", "POP Server"},
      {s.pop3User, w.user, 79, "設定 － POP3サーバー から、\nメールサーバのユーザ名を\n入力してください。", "POP User ID"},
      {s.pop3Password, w.password, 79, "設定 － POP3サーバー から、\nパスワードを入力してください。", "警告 PassWord"},
      {s.pop3Port, w.port, 15, "設定 － POP3サーバー から、\nポート番号を入力してください。", "POP3 PortNumber"},
  };
  for (const Field& f : fields) {
    f.copy = f.value.substr(0, f.limit);
    if (f.copy.empty()) ui.message(localFromUtf8(f.warning), localFromUtf8(f.caption), Buttons::Ok);
  }
  return w;
}

// Ends the connection politely: no more sending, drain, close.
void closeConnection(int fd) {
  ::shutdown(fd, SHUT_WR);
  char scratch[4096];
  while (::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

Pop3Outcome outcomeOf(const Pop3Session& session) {
  if (session.runResult() == kPop3TlsFailed) return Pop3Outcome::TlsFailed;
  if (session.completed()) return session.runResult() == kPop3RunOk ? Pop3Outcome::Completed : Pop3Outcome::NothingNew;
  switch (session.refusedIn()) {
    case Pop3State::Greeting:
    case Pop3State::User:
    case Pop3State::Pass:
      return Pop3Outcome::Refused;
    default:
      return Pop3Outcome::ProtocolFailed;
  }
}

}  // namespace

struct Pop3Run::Impl {
  Impl(const AppSettings& settings, CSQMailBoxDoc& doc, Ui& ui, const Pop3Options& options)
      : settings(settings), ui(ui), options(options), sink(settings, doc, ui, this->options), session(sink, ui) {}

  enum class Phase { Idle, Connecting, Talking, Finished };

  void connected();
  void connectFailed(TcpConnectStatus status, int error);
  void finish(Pop3Outcome result);
  void tlsFailed(const std::string& error);
  void exchange(bool readable, bool writable);

  const AppSettings& settings;
  Ui& ui;
  const Pop3Options options;
  WorkingCopies working;
  TcpConnector connector;
  StoreSink sink;
  Pop3Session session;
  Phase phase = Phase::Idle;
  Pop3Outcome outcome = Pop3Outcome::ConnectFailed;
  int fd = -1;
  std::size_t written = 0;  // bytes of sink.output already sent
};

void Pop3Run::Impl::connected() {
  fd = connector.take();
  phase = Phase::Talking;
  sink.connect(fd, working.server);
  const TlsMode tlsMode = tlsModeForPort(options.tls.mode, working.port);
  session.start({working.user, working.password, std::atoi(settings.leaveOnServer.c_str()) != 0,
                 tlsMode == TlsMode::StartTls, tlsMode == TlsMode::Auto, options.maxMessageBytes});
  if (tlsMode == TlsMode::Implicit && !sink.startTls()) finish(Pop3Outcome::TlsFailed);
}

void Pop3Run::Impl::connectFailed(TcpConnectStatus status, int error) {
  // Resolution failures end the run silently; a server that was found but
  // could not be reached is named.
  if (status != TcpConnectStatus::CantResolve) {
    char text[64];
    std::snprintf(text, sizeof text, "hasm  %d  error\r\n", error);
    ui.message(text, "Error", Buttons::Ok);
  }
  finish(Pop3Outcome::ConnectFailed);
}

void Pop3Run::Impl::finish(Pop3Outcome result) {
  if (fd >= 0) {
    sink.tls.reset();
    closeConnection(fd);
    fd = -1;
  }
  phase = Phase::Finished;
  outcome = result;
}

void Pop3Run::Impl::tlsFailed(const std::string& error) {
  ui.message(error, "TLS", Buttons::Ok);
  finish(Pop3Outcome::TlsFailed);
}

void Pop3Run::Impl::exchange(bool readable, bool writable) {
  if (sink.handshaking) {
    if (Clock::now() >= sink.handshakeEnds) return tlsFailed(kTlsHandshakeTimedOut);
    std::string error;
    switch (sink.tls->handshake(error)) {
      case TlsChannel::Handshake::Waiting:
        return;
      case TlsChannel::Handshake::Failed:
        return tlsFailed(error);
      case TlsChannel::Handshake::Done:
        sink.handshaking = false;
        writable = true;  // the commands queued meanwhile
        break;
    }
  }
  if ((readable || writable) && written < sink.output.size()) {
    const ssize_t n = sink.write(sink.output.data() + written, sink.output.size() - written);
    if (n > 0) written += static_cast<std::size_t>(n);
    if (written == sink.output.size()) {
      sink.output.clear();
      written = 0;
    }
  }
  if (readable) {
    char buffer[16384];
    const ssize_t n = sink.read(buffer, sizeof buffer);
    if (n == 0) {
      ui.message("Connection closed unexpectedly", "recv() error", Buttons::Ok);
      return finish(Pop3Outcome::ConnectionLost);
    }
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) return;
      char text[64];
      std::snprintf(text, sizeof text, "recv() error: %d", static_cast<int>(n));
      ui.message(text, "recv() error", Buttons::Ok);
      return finish(Pop3Outcome::ConnectionLost);
    }
    session.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  if (session.done()) finish(outcomeOf(session));
}

Pop3Run::Pop3Run(const AppSettings& settings, CSQMailBoxDoc& doc, Ui& ui, const Pop3Options& options)
    : impl_(std::make_unique<Impl>(settings, doc, ui, options)) {}

Pop3Run::~Pop3Run() { impl_->finish(impl_->outcome); }

void Pop3Run::start() {
  Impl& r = *impl_;
  r.ui.status(localFromUtf8("メール受信中です、しばらくお待ちください。"));
  r.working = takeWorkingCopies(r.settings, r.ui);
  const TcpConnectStatus status = r.connector.start(r.working.server, r.working.port);
  r.ui.status(localFromUtf8("終了。"));
  if (status == TcpConnectStatus::InProgress) r.phase = Impl::Phase::Connecting;
  else if (status == TcpConnectStatus::Ok) r.connected();
  else r.connectFailed(status, r.connector.error());
}

int Pop3Run::fd() const {
  switch (impl_->phase) {
    case Impl::Phase::Connecting: return impl_->connector.fd();
    case Impl::Phase::Talking: return impl_->fd;
    default: return -1;
  }
}

bool Pop3Run::wantsWrite() const {
  const Impl& r = *impl_;
  if (r.phase == Impl::Phase::Connecting) return true;
  if (r.phase == Impl::Phase::Talking && r.sink.handshaking) return r.sink.tls->wantsWrite();
  return r.phase == Impl::Phase::Talking && (r.written < r.sink.output.size() || (r.sink.tls && r.sink.tls->wantsWrite()));
}

bool Pop3Run::readPending() const {
  const Impl& r = *impl_;
  return r.phase == Impl::Phase::Talking && r.sink.tls && !r.sink.handshaking && r.sink.tls->pending();
}

std::chrono::milliseconds Pop3Run::waitLimit() const {
  const Impl& r = *impl_;
  if (r.phase != Impl::Phase::Talking || !r.sink.handshaking) return r.options.wait;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(r.sink.handshakeEnds - Clock::now());
  return std::clamp(left, std::chrono::milliseconds(0), r.options.wait);
}

void Pop3Run::ready(bool readable, bool writable) {
  Impl& r = *impl_;
  if (r.phase == Impl::Phase::Connecting) {
    // A refused connection may be reported as readable alone.
    if (!writable && !readable) return;
    const TcpConnectStatus status = r.connector.finish();
    if (status == TcpConnectStatus::Ok) r.connected();
    else if (status != TcpConnectStatus::InProgress) r.connectFailed(status, r.connector.error());
    return;
  }
  if (r.phase == Impl::Phase::Talking) r.exchange(readable, writable);
}

void Pop3Run::timedOut() {
  Impl& r = *impl_;
  if (r.phase == Impl::Phase::Connecting) {
    r.connector.abandon();
    return r.connectFailed(TcpConnectStatus::TimedOut, ETIMEDOUT);
  }
  if (r.phase != Impl::Phase::Talking) return;
  if (r.sink.handshaking) return r.tlsFailed(kTlsHandshakeTimedOut);
  r.ui.message("Connection timed out", "recv() error", Buttons::Ok);
  r.finish(Pop3Outcome::ConnectionLost);
}

void Pop3Run::cancel() {
  if (!finished()) impl_->finish(Pop3Outcome::Cancelled);
}

bool Pop3Run::finished() const { return impl_->phase == Impl::Phase::Finished; }
Pop3Outcome Pop3Run::outcome() const { return impl_->outcome; }
long Pop3Run::currentMessage() const { return impl_->session.currentMessage(); }
long Pop3Run::messageCount() const { return impl_->session.messageCount(); }

Pop3Outcome runPop3Download(const AppSettings& settings, CSQMailBoxDoc& doc, Ui& ui, const Pop3Options& options) {
  Pop3Run run(settings, doc, ui, options);
  run.start();
  while (!run.finished()) {
    if (run.readPending()) {
      run.ready(true, false);
      continue;
    }
    pollfd p{run.fd(), static_cast<short>(POLLIN | (run.wantsWrite() ? POLLOUT : 0)), 0};
    const int ready = ::poll(&p, 1, static_cast<int>(run.waitLimit().count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      run.timedOut();
      continue;
    }
    const bool failed = p.revents & (POLLHUP | POLLERR);
    run.ready((p.revents & POLLIN) || failed, (p.revents & POLLOUT) || failed);
  }
  return run.outcome();
}

}  // namespace zuv::net
