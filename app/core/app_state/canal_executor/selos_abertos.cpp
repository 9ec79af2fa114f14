#include "core/app_state/canal_executor/selos_abertos.h"

#include "core/base/json.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/projetos/casa_lumora.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A note is a few hundred bytes of our own JSON.
constexpr qint64 kTetoDaNota = 16 * 1024;

QString textoDe(const Json& j, const char* chave) {
    const Json* v = json::campo(j, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

qint64 inteiroDe(const Json& j, const char* chave) {
    const Json* v = json::campo(j, chave);
    return v && v->is_number_integer() ? v->get<qint64>() : 0;
}

// The note's JSON, or none when it cannot be read (a link, not a file, torn or malformed).
std::optional<Json> lerNota(const QString& caminho) {
    const int fd =
        ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<Json> nota;
    struct stat st{};
    try {
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            nota = json::tentarLer(nucleo::lerDescritor(fd, kTetoDaNota, caminho));
            if (nota && !nota->is_object()) nota.reset();
        }
    } catch (const std::exception&) {
        nota.reset();
    }
    ::close(fd);
    return nota;
}

} // namespace

SelosAbertos::SelosAbertos() : _pasta(CasaLumora::raiz() + u"/executor-seals"_s) {}

SelosAbertos::Anotacao SelosAbertos::anotar(const QString& digest, const SeloAberto& novo) const {
    static const QRegularExpression forma(u"^[0-9a-f]{64}$"_s);
    if (!forma.match(digest).hasMatch()) throw std::runtime_error("digest de selo inválido");
    // The notes say which requests this person's panel sent: this user's alone.
    QDir().mkpath(QFileInfo(_pasta).absolutePath());
    pastas::criarPrivada(_pasta);
    const QString caminho = _pasta + u'/' + digest + u".json"_s;

    const int fd = ::open(QFile::encodeName(caminho).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno != EEXIST)
            throw std::runtime_error("não anotei o selo: " + std::string(std::strerror(errno)));
        Anotacao kept;
        if (const std::optional<Json> nota = lerNota(caminho)) {
            kept.selo.pareamento = textoDe(*nota, "pairing");
            kept.selo.tarefa = textoDe(*nota, "task");
            kept.selo.conversa = textoDe(*nota, "conversation");
            kept.selo.abertoEm = inteiroDe(*nota, "opened_at");
            kept.selo.validoAte = inteiroDe(*nota, "valid_until");
            kept.selo.guardarAte = inteiroDe(*nota, "keep_until");
        }
        return kept;
    }
    Json nota = Json::object();
    nota["pairing"] = json::js(novo.pareamento);
    nota["task"] = json::js(novo.tarefa);
    nota["conversation"] = json::js(novo.conversa);
    nota["opened_at"] = novo.abertoEm;
    nota["valid_until"] = novo.validoAte;
    nota["keep_until"] = novo.guardarAte;
    const QByteArray texto = json::bytes(nota);
    qsizetype escrito = 0;
    while (escrito < texto.size()) {
        const ssize_t n = ::write(fd, texto.constData() + escrito, size_t(texto.size() - escrito));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        escrito += n;
    }
    // A note cut short still stands: the seal counts as opened, with nothing known of it.
    ::fsync(fd);
    ::close(fd);
    return Anotacao{novo, true};
}

int SelosAbertos::removerVencidos(qint64 agora) const {
    int removidos = 0;
    const QDir pasta(_pasta);
    for (const QString& nome : pasta.entryList({u"*.json"_s}, QDir::Files | QDir::NoSymLinks)) {
        const QString caminho = pasta.filePath(nome);
        const std::optional<Json> nota = lerNota(caminho);
        if (!nota) continue;
        const qint64 ate = inteiroDe(*nota, "keep_until");
        if (ate <= 0 || ate > agora) continue;
        if (QFile::remove(caminho)) ++removidos;
    }
    return removidos;
}
