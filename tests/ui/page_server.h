// A loopback HTTP server for the browser tests: serves fixed pages by path
// (404 for the rest) and counts every request it receives, by path.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>

namespace zuv::test {

class PageServer : public QObject {
 public:
  PageServer();
  quint16 port() const { return server_.serverPort(); }
  QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path); }
  void page(const QByteArray& path, const QByteArray& html) { pages_[path] = html; }
  int requests() const { return total_; }
  int requests(const QByteArray& path) const {
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
  }

 private:
  void answer(QTcpSocket* socket);

  QTcpServer server_;
  std::map<QByteArray, QByteArray> pages_;
  std::map<QByteArray, int> counts_;
  int total_ = 0;
  std::map<QTcpSocket*, QByteArray> pending_;
};

}  // namespace zuv::test
