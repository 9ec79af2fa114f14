#include "core/ssh/chaves_conhecidas.h"

#include "core/base/depuracao.h"
#include "core/base/json.h"
#include "data/store.h"

#include <stdexcept>

namespace {
// Keys stored before host names were compared without case fold into one server;
// the first spelling read wins for a key type both hold.
QString normalizarChaveGuardada(const QString& chave) {
    const qsizetype dois = chave.lastIndexOf(QLatin1Char(':'));
    if (dois < 0) return chave.trimmed().toLower();
    return chave.left(dois).trimmed().toLower() + chave.mid(dois);
}
} // namespace

void ChavesConhecidas::carregar(const std::optional<QString>& texto) {
    _chaves.clear();
    if (!texto || texto->trimmed().isEmpty()) return;
    try {
        const Json lido = json::ler(*texto);
        if (!lido.is_object()) throw json::ErroDeFormato("o texto guardado não é um objeto JSON");
        for (const auto& [servidor, tipos] : lido.items()) {
            if (!tipos.is_object()) continue;
            auto& destino = _chaves[normalizarChaveGuardada(QString::fromStdString(servidor))];
            for (const auto& [tipo, chave] : tipos.items()) {
                const QString t = QString::fromStdString(tipo);
                if (!destino.contains(t)) destino.insert(t, json::formaDeTexto(chave));
            }
        }
    } catch (...) {
        depuracao::escrever(QStringLiteral("[chaves-conhecidas] nao li o que estava guardado: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

void ChavesConhecidas::carregarDaLoja() {
    carregar(_anfitriao.store().chavesConhecidas());
    _naLoja = true;
}

QString ChavesConhecidas::chaveDe(const QString& host, int porta) {
    return host.trimmed().toLower() + QLatin1Char(':') + QString::number(porta);
}

std::optional<QString> ChavesConhecidas::guardada(const QString& host, int porta, const QString& tipo) const {
    const auto servidor = _chaves.constFind(chaveDe(host, porta));
    if (servidor == _chaves.cend()) return std::nullopt;
    const auto chave = servidor->constFind(tipo);
    if (chave == servidor->cend()) return std::nullopt;
    return *chave;
}

Reconhecimento ChavesConhecidas::conferir(const QString& host, int porta, const QString& tipo,
                                          const QString& chave) const {
    const auto atual = guardada(host, porta, tipo);
    if (atual) return *atual == chave ? Reconhecimento::conhecido : Reconhecimento::trocado;
    // Another key type of a server already known: the same key (the RSA signature variants
    // share one) is known; any other key is a changed identity, not a first contact, so a
    // man in the middle cannot pass by offering a type not stored yet.
    const auto i = _chaves.constFind(chaveDe(host, porta));
    if (i == _chaves.cend() || i->isEmpty()) return Reconhecimento::novo;
    for (const QString& outra : *i)
        if (outra == chave) return Reconhecimento::conhecido;
    return Reconhecimento::trocado;
}

std::optional<QString> ChavesConhecidas::guardadaDoServidor(const QString& host, int porta, const QString& tipo) const {
    if (const auto mesma = guardada(host, porta, tipo)) return mesma;
    const auto i = _chaves.constFind(chaveDe(host, porta));
    if (i == _chaves.cend() || i->isEmpty()) return std::nullopt;
    return i->first();
}

QCoro::Task<> ChavesConhecidas::confiar(QString host, int porta, QString tipo, QString chave) {
    QMap<QString, QString>& doServidor = _chaves[chaveDe(host, porta)];
    doServidor.clear();
    doServidor.insert(tipo, chave);
    co_await _gravar();
}

QString ChavesConhecidas::paraJson() const {
    Json objeto = Json::object();
    for (auto s = _chaves.cbegin(); s != _chaves.cend(); ++s) {
        Json tipos = Json::object();
        for (auto t = s->cbegin(); t != s->cend(); ++t)
            tipos[json::utf8(t.key())] = json::js(t.value());
        objeto[json::utf8(s.key())] = tipos;
    }
    return json::texto(objeto);
}

QCoro::Task<> ChavesConhecidas::_gravar() {
    if (!_naLoja) co_return;
    try {
        // A write the store could not make answers false: logged like one that throws, the
        // keys staying trusted in memory.
        if (!co_await _anfitriao.store().setChavesConhecidas(paraJson()))
            throw std::runtime_error("a loja de preferencias nao gravou");
    } catch (...) {
        depuracao::escrever(QStringLiteral("[chaves-conhecidas] nao gravei: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}
