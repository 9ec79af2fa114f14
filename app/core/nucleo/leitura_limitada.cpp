/*
 * Reads bytes under a ceiling in three ways: a descriptor in one loop, a QIODevice through an
 * Acumulador, and a stream cut into lines by LeitorDeLinhas. The whole-content reads ask for up to
 * one byte past the ceiling, so content that exactly fills it can be told from content that passes
 * it. Excess surfaces as an exception from lerDescritor and tomar, and as a lasting false from the
 * incremental calls. The line reader keeps its unfinished line between calls, so terminar must
 * follow the last piece to deliver a tail without a line end.
 */
#include "core/nucleo/leitura_limitada.h"

#include "core/base/erros.h"
#include "core/texto/idioma.h"

#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace nucleo {

namespace {

// Reads grow by steps of this size at most, so a small ceiling never reserves a large block
// and a large one is reached in a few steps.
constexpr qsizetype kPasso = 1 << 20;

// Zero is accepted and lets only empty content through.
void exigirTeto(qint64 teto) {
    if (teto < 0) throw ErroDeArgumento(u"teto de leitura negativo"_s);
}

} // namespace

LeituraExcedida::LeituraExcedida(qint64 teto, QString origem)
    : std::runtime_error("LeituraExcedida: more than " + std::to_string(teto) + " bytes"), _teto(teto),
      _origem(std::move(origem)) {}

QString LeituraExcedida::frase() const {
    const QString base = _origem.isEmpty()
                             ? idioma::t(u"O conteúdo passou do limite de {bytes} bytes e não foi lido."_s)
                             : idioma::t(u"\"{origem}\" passou do limite de {bytes} bytes e não foi lido."_s)
                                   .replace(u"{origem}"_s, _origem);
    return QString(base).replace(u"{bytes}"_s, QString::number(_teto));
}

FalhaDeLeitura::FalhaDeLeitura(QString origem, int erro)
    : std::runtime_error(std::string("FalhaDeLeitura: ") + std::strerror(erro)), _origem(std::move(origem)),
      _erro(erro) {}

QString FalhaDeLeitura::frase() const {
    // The two names may be different numbers on some systems, so both are tested.
    if (_erro == EAGAIN || _erro == EWOULDBLOCK)
        return idioma::t(u"\"{origem}\" ainda não tem o que ler; a leitura não espera."_s)
            .replace(u"{origem}"_s, _origem);
    return idioma::t(u"Não foi possível ler \"{origem}\": {erro}"_s)
        .replace(u"{origem}"_s, _origem)
        .replace(u"{erro}"_s, QString::fromLocal8Bit(std::strerror(_erro)));
}

QByteArray lerDescritor(int fd, qint64 teto, const QString& origem) {
    exigirTeto(teto);
    // Room for the expected size and one byte more (which tells a file that grew), never more
    // than the ceiling allows.
    struct stat st {};
    // Only a hint: a pipe, or a failed fstat, gives 0 and the buffer starts at 4096 bytes or the
    // limit, whichever is less. A 5000-byte file gets 5001, so the read that finds the end needs
    // no growth.
    qint64 esperado = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    const qint64 limite = teto + 1;
    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(std::max<qint64>(esperado + 1, 4096), limite)));
    qsizetype lidos = 0;
    while (true) {
        // A full buffer is either at the limit, which proves the excess, or is grown here. The
        // read below therefore always has room, and its 0 can only mean the end.
        if (lidos == bytes.size()) {
            if (lidos >= limite) break;
            bytes.resize(
                qsizetype(std::min<qint64>(limite, qint64(lidos) + std::max<qsizetype>(lidos, kPasso))));
        }
        const ssize_t n = ::read(fd, bytes.data() + lidos, size_t(bytes.size() - lidos));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FalhaDeLeitura(origem, errno);
        if (n == 0) break;
        lidos += n;
    }
    if (lidos > teto) throw LeituraExcedida(teto, origem);
    bytes.truncate(lidos);
    return bytes;
}

QByteArray lerDispositivo(QIODevice& dispositivo, qint64 teto, const QString& origem) {
    exigirTeto(teto);
    Acumulador a(teto, origem);
    // The result can be ignored because tomar throws when the ceiling was passed.
    a.lerDe(dispositivo);
    return a.tomar();
}

Acumulador::Acumulador(qint64 teto, QString origem) : _teto(teto), _origem(std::move(origem)) {
    exigirTeto(teto);
}

bool Acumulador::acrescentar(QByteArrayView pedaco) {
    if (_excedeu) return false;
    // The piece is refused whole: with a ceiling of 10 and 8 bytes kept, 3 more are refused. The
    // flag then refuses even a piece that would fit, so the kept bytes stay an unbroken beginning.
    if (qint64(_bytes.size()) + pedaco.size() > _teto) {
        _excedeu = true;
        return false;
    }
    _bytes.append(pedaco);
    return true;
}

QByteArray lerPedaco(QIODevice& dispositivo, qint64 teto) {
    if (teto <= 0) return {};
    if (!dispositivo.isSequential()) return dispositivo.read(teto);
    constexpr qint64 kSemAviso = 4096;
    return dispositivo.read(std::min(teto, std::max(dispositivo.bytesAvailable(), kSemAviso)));
}

bool Acumulador::lerDe(QIODevice& dispositivo) {
    if (_excedeu) return false;
    while (true) {
        // One byte past the ceiling is enough to know it was passed.
        const qint64 cabe = _teto - qint64(_bytes.size()) + 1;
        const QByteArray pedaco = lerPedaco(dispositivo, std::min<qint64>(cabe, kPasso));
        // The request is at least one byte even when the accumulator is exactly full, so an empty
        // piece comes from the device, not from the ceiling.
        if (pedaco.isEmpty()) return true;
        if (!acrescentar(pedaco)) return false;
    }
}

QByteArray Acumulador::tomar() {
    if (_excedeu) throw LeituraExcedida(_teto, _origem);
    // Leaves the accumulator empty, with the full ceiling available again.
    return std::exchange(_bytes, {});
}

void Acumulador::limpar() {
    _bytes.clear();
    _excedeu = false;
}

LeitorDeLinhas::LeitorDeLinhas(LimitesDeLinha limites) : _limites(limites) {
    exigirTeto(limites.tetoDaLinha);
    exigirTeto(limites.tetoTotal);
}

bool LeitorDeLinhas::acrescentar(QByteArrayView pedaco, const std::function<void(Linha)>& aoLinha) {
    // After terminar a piece is ignored, and the result still tells only whether the total ceiling
    // was passed.
    if (_excedeu || _terminado) return !_excedeu;
    // Subtracting avoids overflow in the sum; _lidos never passes tetoTotal, so the difference is
    // not negative.
    if (pedaco.size() > _limites.tetoTotal - _lidos) {
        _excedeu = true;
        return false;
    }
    _lidos += pedaco.size();
    while (!pedaco.isEmpty()) {
        const qsizetype fim = pedaco.indexOf('\n');
        const QByteArrayView parte = fim < 0 ? pedaco : pedaco.first(fim);
        // Only what fits the line's ceiling is kept; the rest of an overlong line is dropped.
        const qint64 cabe = _limites.tetoDaLinha - _linha.size();
        // With a line ceiling of 4, "abcdef\ngh" delivers "abcd" marked as cut and holds "gh". A
        // line of exactly 4 bytes is not cut.
        if (parte.size() > cabe) _cortada = true;
        _linha.append(parte.first(qMin<qint64>(cabe, parte.size())));
        if (fim < 0) break;
        pedaco = pedaco.sliced(fim + 1);
        Linha linha{std::exchange(_linha, QByteArray()), std::exchange(_cortada, false), false};
        if (aoLinha) aoLinha(std::move(linha));
    }
    return true;
}

void LeitorDeLinhas::terminar(const std::function<void(Linha)>& aoLinha) {
    if (_terminado) return;
    _terminado = true;
    // A stream ending in "\n" yields no extra empty line. Under a line ceiling of 0 a tail has no
    // bytes kept but is cut, and is still delivered.
    if (_linha.isEmpty() && !_cortada) return;
    Linha linha{std::exchange(_linha, QByteArray()), std::exchange(_cortada, false), true};
    if (aoLinha) aoLinha(std::move(linha));
}

} // namespace nucleo
