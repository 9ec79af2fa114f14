#include "core/avisos/notificacoes.h"

#include "core/avisos/imagem_publica_aviso.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "data/store.h"
#include "plataforma/canal_de_metodos.h"
#include "plataforma/notificacoes_freedesktop.h"

namespace {
constexpr int maiorCorpo = 240;
CanalDeMetodos& canalNativo() {
    return CanalDeMetodos::de(u"parlatro.zu/notificacoes"_qs);
}
} // namespace

Notificacoes::Notificacoes(AnfitriaoDasNotificacoes& anfitriao, Pedidos pedidos)
    : _anfitriao(anfitriao), _registrar(pedidos == Pedidos::anotar) {}
Notificacoes::~Notificacoes() = default;

quint32 Notificacoes::hashEstavel(const QString& texto) {
    quint32 h = 2166136261u;
    for (const char c : texto.toUtf8()) {
        h ^= quint8(c);
        h *= 16777619u;
    }
    return h;
}

int Notificacoes::idDaConversa(const QString& texto) {
    return 5000 + int(hashEstavel(texto) % 4000);
}
int Notificacoes::idDaSala(const QString& sala) {
    return 7000 + int(hashEstavel(sala) & 1023);
}
int Notificacoes::idDoEventoDeTarefa(const QString& chave) {
    return 4400 + int(hashEstavel(chave) % 500);
}

RemetenteDoAviso Notificacoes::remetenteDoProduto() {
    RemetenteDoAviso r;
    r.nome = u"Lumora"_qs;
    r.chave = u"lumora"_qs;
    r.asset = u"assets/sinapses/bit-retrato.webp"_qs;
    return r;
}

RemetenteDoAviso Notificacoes::remetenteAnonimo() {
    RemetenteDoAviso r;
    r.nome = u"Lumora"_qs;
    r.chave = u"lumora"_qs;
    return r;
}

std::function<void()> Notificacoes::_acaoDoClique(std::function<void()> aoTocar) const {
    if (aoTocar) return aoTocar;
    return [this] { tocarNoComputador(); };
}

QCoro::Task<> Notificacoes::_destruir(std::shared_ptr<plataforma::AvisoSimples> aviso) {
    if (!aviso) co_return;
    try {
        co_await aviso->fechar();
    } catch (...) {
    }
}

QCoro::Task<> Notificacoes::avisar(QString texto, QString titulo, int id,
                                   std::optional<RemetenteDoAviso> remetente, std::function<void()> aoTocar) {
    // A notice leaves the program (the desktop keeps it, other screens show it): a command or
    // an answer it quotes keeps no secret.
    texto = RedatorDeSegredos::redigir(texto);
    titulo = RedatorDeSegredos::redigir(titulo);
    _anotar({QStringLiteral("avisar"), titulo, texto, id, remetente ? remetente->nome : QString()});
    if (texto.trimmed().isEmpty()) co_return;
    if (_anfitriao.store().ocultarConteudoDosAvisos()) {
        texto = idioma::t(u"Mensagem nova"_qs);
        remetente = remetenteAnonimo();
        titulo = u"Lumora"_qs;
    }
    try {
        co_await _avisar(std::move(texto), std::move(titulo), id, std::move(remetente), std::move(aoTocar));
    } catch (...) {
        // Showing a notification never fails its caller.
    }
}

QCoro::Task<> Notificacoes::_avisar(QString texto, QString titulo, int id,
                                    std::optional<RemetenteDoAviso> remetente,
                                    std::function<void()> aoTocar) {
    const qint64 g = _geracaoDaConta;
    const qint64 n = ++_geracaoPorId[id];
    if (!_anfitriao.store().avisosDesktop()) co_return;
    const auto atual = [this, g, n, id] { return _geracaoDaConta == g && _geracaoPorId.value(id) == n; };

    if (auto aberto = _abertos.take(id)) co_await _destruir(aberto);
    // A named sender (see core/base/gcc12.h).
    RemetenteDoAviso quem = remetente ? *remetente : remetenteDoProduto();
    const QString imagem = co_await _avatares.preparar(std::move(quem));
    if (!atual()) co_return;
    const QString corpo = texto.size() <= maiorCorpo ? texto : texto.left(maiorCorpo) + u"...";
    const auto clique = _acaoDoClique(aoTocar);
    if (co_await _desktop.mostrar(clique, id, imagem, corpo, titulo)) co_return;
    if (!atual()) co_return;

    auto aviso = std::make_shared<plataforma::AvisoSimples>(titulo, corpo);
    QObject::connect(aviso.get(), &plataforma::AvisoSimples::clicado, aviso.get(), [this, atual, clique] {
        if (atual()) clique();
    });
    co_await aviso->mostrar();
    if (atual())
        _abertos.insert(id, aviso);
    else
        co_await _destruir(aviso);
}

QCoro::Task<> Notificacoes::limpar(int id) {
    _anotar({QStringLiteral("limpar"), {}, {}, id});
    ++_geracaoPorId[id];
    try {
        co_await _desktop.limpar(id);
        co_await _destruir(_abertos.take(id));
    } catch (...) {
    }
}

QCoro::Task<> Notificacoes::limparDaConta() {
    ++_geracaoDaConta;
    ImagensPublicasDosAvisos::limpar();
    _geracaoPorId.clear();
    co_await _desktop.limparTudo();
    const auto abertos = std::exchange(_abertos, {});
    for (const auto& aviso : abertos)
        co_await _destruir(aviso);
    co_await _avatares.limpar();
}

QCoro::Task<bool> Notificacoes::avisarAtualizacao(std::function<void()> aoClicar, QString rotuloDoBotao,
                                                  QString titulo) {
    try {
        co_await _destruir(std::exchange(_atualizacao, nullptr));
        auto aviso = std::make_shared<plataforma::AvisoSimples>(
            titulo, u"Clique para baixar a versão nova."_qs, QStringList{rotuloDoBotao});
        const auto clique = _acaoDoClique(std::move(aoClicar));
        QObject::connect(aviso.get(), &plataforma::AvisoSimples::clicado, aviso.get(), clique);
        QObject::connect(aviso.get(), &plataforma::AvisoSimples::botaoClicado, aviso.get(),
                         [clique](int) { clique(); });
        co_await aviso->mostrar();
        _atualizacao = aviso;
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> Notificacoes::_enviar(const QString& metodo, Json argumentos) {
    try {
        co_await canalNativo().invocar(metodo, std::move(argumentos));
    } catch (const ErroDoCanal&) {
        // No host serves the native service here: the call has no effect.
    }
}

QCoro::Task<> Notificacoes::iniciarServico(QString titulo) {
    _anotar({QStringLiteral("iniciarServico"), titulo, {}, 0});
    if (_iniciado) co_return;
    _iniciado = true;
    try {
        Json argumentos = Json::object();
        argumentos["titulo"] = json::js(titulo);
        co_await canalNativo().invocar(u"iniciarServico"_qs, std::move(argumentos));
    } catch (const ErroDoCanal&) {
        _iniciado = false;
    }
}

QCoro::Task<> Notificacoes::pararServico() {
    _anotar({QStringLiteral("pararServico"), {}, {}, 0});
    if (!_iniciado) co_return;
    _iniciado = false;
    co_await _enviar(u"pararServico"_qs);
}

QCoro::Task<> Notificacoes::tocarSom() {
    co_await _enviar(u"tocarSom"_qs);
}
QCoro::Task<> Notificacoes::vibrar() {
    co_await _enviar(u"vibrar"_qs);
}

void Notificacoes::soltar() {
    ++_geracaoDaConta;
    _atualizacao.reset();
}
