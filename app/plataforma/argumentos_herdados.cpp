#include "plataforma/argumentos_herdados.h"

#include "core/base/json.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace argumentos_herdados {

namespace {
constexpr char variavel[] = "LUMORA_ARGUMENTOS_FD";
constexpr qsizetype maiorCarga = 16 * 1024; // far below a pipe's buffer, so writing never blocks
} // namespace

int anexar(QProcess& processo, const QStringList& secretos) {
    Json lista = Json::array();
    for (const QString& a : secretos)
        lista.push_back(json::js(a));
    const QByteArray carga = json::bytes(lista);
    if (carga.size() > maiorCarga) throw std::runtime_error("argumentos herdados grandes demais");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe indisponível");
    qsizetype escritos = 0;
    while (escritos < carga.size()) {
        const ssize_t n = ::write(fds[1], carga.constData() + escritos, size_t(carga.size() - escritos));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            throw std::runtime_error("pipe recusou os argumentos");
        }
        escritos += n;
    }
    ::close(fds[1]);
    const int leitura = fds[0];
    QProcessEnvironment ambiente = processo.processEnvironment();
    if (ambiente.isEmpty()) ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(variavel), QString::number(leitura));
    processo.setProcessEnvironment(ambiente);
    // Only this child inherits the read end: it is close-on-exec everywhere else.
    processo.setChildProcessModifier([leitura] { ::fcntl(leitura, F_SETFD, 0); });
    return leitura;
}

void fecharNoPai(int descritor) {
    if (descritor >= 0) ::close(descritor);
}

QStringList ler() {
    static bool lido = false;
    static QStringList argumentos;
    if (lido) return argumentos;
    lido = true;
    bool ok = false;
    const int fd = qEnvironmentVariable(variavel).toInt(&ok);
    qunsetenv(variavel);
    if (!ok || fd < 0) return argumentos;
    QByteArray carga;
    char buf[4096];
    while (carga.size() <= maiorCarga) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        carga.append(buf, n);
    }
    ::close(fd);
    if (const auto lista = json::tentarLer(carga); lista && lista->is_array())
        for (const Json& a : *lista)
            if (a.is_string()) argumentos << json::qs(a);
    return argumentos;
}

} // namespace argumentos_herdados
