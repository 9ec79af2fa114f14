#include "plataforma/argumentos_herdados.h"

#include "core/base/json.h"

#include <cerrno>
#include <stdexcept>
#include <unistd.h>

namespace argumentos_herdados {

namespace {
constexpr char variavel[] = "LUMORA_ARGUMENTOS_FD";
// Far below a pipe's buffer, so the starter's write never waits for the child.
constexpr qsizetype maiorCarga = 16 * 1024;
} // namespace

QByteArray carga(const QStringList& secretos) {
    Json lista = Json::array();
    for (const QString& a : secretos)
        lista.push_back(json::js(a));
    QByteArray bytes = json::bytes(lista);
    if (bytes.size() > maiorCarga) throw std::runtime_error("argumentos herdados grandes demais");
    return bytes;
}

void marcar(QMap<QString, QString>& ambiente) {
    ambiente.insert(QString::fromLatin1(variavel), QStringLiteral("0"));
}

QStringList ler() {
    static bool lido = false;
    static QStringList argumentos;
    if (lido) return argumentos;
    lido = true;
    bool ok = false;
    // Only standard input carries them: a number naming another descriptor is not followed.
    const int fd = qEnvironmentVariable(variavel).toInt(&ok);
    qunsetenv(variavel);
    if (!ok || fd != 0) return argumentos;
    QByteArray bytes;
    char buf[4096];
    while (bytes.size() <= maiorCarga) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, n);
    }
    if (const auto lista = json::tentarLer(bytes); lista && lista->is_array())
        for (const Json& a : *lista)
            if (a.is_string()) argumentos << json::qs(a);
    return argumentos;
}

} // namespace argumentos_herdados
