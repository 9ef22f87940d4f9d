/*
 * Listens on a loopback port the system picks and buffers each socket's bytes in pending_ until a
 * blank line ends the request header. It then answers from the page map, or with a 404, counts the
 * request under its path and closes the connection. A buffer is dropped when its socket is
 * destroyed.
 */
#include "page_server.h"

#include <QTcpSocket>

namespace zuv::test {

PageServer::PageServer() {
  // Port 0 lets the system choose a free port; port() and url() report the one chosen.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
      connect(socket, &QObject::destroyed, this, [this, socket] { pending_.erase(socket); });
    }
  });
}

void PageServer::answer(QTcpSocket* socket) {
  QByteArray& request = pending_[socket];
  request += socket->readAll();
  // A header may arrive split over several reads; any request body is ignored.
  if (!request.contains("\r\n\r\n")) return;
  const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
  request.clear();
  // "GET /a HTTP/1.1" splits into three parts, so the path is "/a"; a line with no space counts as
  // "/".
  const QByteArray path = line.size() > 1 ? line[1] : QByteArray("/");
  ++total_;
  ++counts_[path];
  const auto it = pages_.find(path);
  const QByteArray body = it == pages_.end() ? QByteArray("not here") : it->second;
  socket->write(QByteArray(it == pages_.end() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n") +
                "Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body);
  socket->disconnectFromHost();
}

}  // namespace zuv::test
