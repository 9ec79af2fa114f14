/*
 * Builds and runs the sheet where a conversation's model and reasoning level are picked.
 * showModelSheet() puts the sheet in a dropdown, wires its close request and calls comecar(),
 * which loads a conversation known just by its id and refreshes model lists in the background.
 * Taps go through coroutines that write to the shared services. Those services, and the sheet's
 * own handlers, end in _redesenhar(), which rebuilds the header and the provider sections from the
 * current state. Because a coroutine can outlast the sheet, each one that touches it after a wait
 * checks a QPointer first.
 */
#include "ui/chat/folha_do_modelo.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "data/db.h"
#include "plataforma/recursos.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/marca_provedor.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/conta/onboarding_page.h"
#include "ui/conta/provider_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace folha_do_modelo {

// Collects a model's badges in a fixed order: its own badge, its plan, then the credit mark, with
// repeats dropped. For {"selo": "Pro", "plano": "Pro", "credito": true} the plan equals the badge
// already there, so the result is "Pro" and the translated "crédito". Anything but a JSON object
// gives no badges.
QStringList selosDoModelo(const Json& informacao) {
    QStringList selos;
    if (!informacao.is_object()) return selos;
    // A missing key, a null and a blank text all come back as an empty string, so the callers
    // below test isEmpty() alone.
    const auto texto = [&](const char* chave) {
        const Json* v = json::campo(informacao, chave);
        return v && !v->is_null() ? json::formaDeTexto(*v).trimmed() : QString();
    };
    if (const QString selo = texto("selo"); !selo.isEmpty()) selos << selo;
    if (const QString plano = texto("plano"); !plano.isEmpty() && !selos.contains(plano)) selos << plano;
    const Json* credito = json::campo(informacao, "credito");
    // Two fields can mark a model as paid with credit. The boolean type is checked before the
    // value is read, so "credito": "true" written as text does not count, while "cobranca" must be
    // exactly "credito".
    const bool pagoComCredito =
        texto("cobranca") == u"credito" || (credito && credito->is_boolean() && credito->get<bool>());
    // Compared in its translated form, because that is what would be shown twice if the badge or
    // the plan already said the same.
    const QString rotuloCredito = idioma::t(u"crédito"_s);
    if (pagoComCredito && !selos.contains(rotuloCredito)) selos << rotuloCredito;
    return selos;
}

// An error text may carry a key or a token, so it goes through the redactor before it reaches the
// log line.
QString linhaDaFalhaDeFundo(const QString& falha) {
    return u"[modelos] nao atualizei a lista sozinho: "_s + RedatorDeSegredos::redigir(falha);
}

// Opens the sheet in a dropdown anchored to `contexto` and completes once the dropdown has ended.
// The caller may pass the whole conversation, just its id, or neither, in which case the sheet
// works on the conversation open at the moment.
QCoro::Task<> showModelSheet(QWidget* contexto, AoEscolherNivel aoEscolherNivel,
                             std::optional<Conversation> conversa, std::optional<QString> conversaId) {
    // The id of a given conversation wins over `conversaId`, so the two cannot disagree inside the
    // sheet.
    const std::optional<QString> id = conversa ? std::optional<QString>(conversa->id) : conversaId;
    auto construir = [aoEscolherNivel, conversa, id](largura::Dropdown& dropdown) -> QWidget* {
        auto* folha = new FolhaDoModelo(aoEscolherNivel, conversa, id);
        QPointer<largura::Dropdown> dono = &dropdown;
        // The dropdown is the receiver of this connection, so the connection goes away with it,
        // and the guarded pointer covers a close request that arrives while it is being torn down.
        QObject::connect(folha, &FolhaDoModelo::fecharPedido, &dropdown, [dono] {
            if (dono) dono->fechar();
        });
        // Started after the connection is in place. The constructor draws the sheet but loads
        // nothing, so without this call a conversation known by its id would not be read.
        folha->comecar();
        return folha;
    };
    // Named before the await: see core/base/gcc12.h.
    auto aberto = largura::abrirDropdown(contexto, construir, 380, 580);
    const std::optional<QVariant> fim = co_await std::move(aberto);
    Q_UNUSED(fim);
    // The learning guide would hear of its step "modelo" here; it is not built yet.
}

} // namespace folha_do_modelo

namespace {

// True just for a JSON boolean true; a missing key, a null, the number 1 or the text "true" all
// count as not set.
bool sinalizado(const Json& informacao, const char* chave) {
    const Json* v = json::campo(informacao, chave);
    return v && v->is_boolean() && v->get<bool>();
}

// Finds the entry kept for a model in the profile's modelInfo, or null when there is none or it is
// not an object. The pointer leads into the profile, so it must not be used after that profile is
// gone.
const Json* informacaoDe(const ProviderProfile& perfil, const QString& modelo) {
    const Json* i = json::campo(perfil.modelInfo, json::utf8(modelo).c_str());
    return i && i->is_object() ? i : nullptr;
}

// Model ids, descriptions and provider errors come from outside: plain text.
QLabel* rotuloCom(const QString& texto, tema::Papel papel, const QColor& cor, bool negrito = false) {
    QLabel* l = componentes::rotuloDeTexto(texto);
    QFont f = tema::atual().fonte(papel);
    if (negrito) f.setWeight(QFont::DemiBold);
    l->setFont(f);
    l->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tema::css(cor)));
    return l;
}

// One line of outside text (a provider's name, a model's description) cut with an ellipsis
// at the width the row gives it, whole in its tooltip while cut: without it a long name was
// clipped mid-word at the sheet's edge.
class LinhaCortada : public QLabel {
public:
    // The Ignored policy lets the layout make the label narrower than its text, which is what
    // leaves something to cut; the 40 pixel minimum keeps it from vanishing. The whole text also
    // goes into a property, since text() may hold the shortened one.
    explicit LinhaCortada(const QString& texto) : _texto(texto) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(40);
        setProperty("textoInteiro", texto);
        setText(texto);
    }
    // Measured on the whole text and not on the cut one, so the hint does not shrink along with
    // what is being shown.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(_texto) + 2, QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* evento) override {
        QLabel::resizeEvent(evento);
        _cortar();
    }
    // A new font or style sheet changes the text's width without any resize. linhaCom() sets both
    // after construction, so the cut has to be worked out again here.
    void changeEvent(QEvent* evento) override {
        QLabel::changeEvent(evento);
        if (evento->type() == QEvent::FontChange || evento->type() == QEvent::StyleChange) _cortar();
    }

private:
    void _cortar() {
        const QString cortado = fontMetrics().elidedText(_texto, Qt::ElideRight, width());
        // Setting a label's text asks for a new layout, so an unchanged cut is left alone and a
        // resize does not set off further layout work.
        if (cortado != text()) setText(cortado);
        setToolTip(cortado == _texto ? QString() : componentes::dicaLiteral(_texto));
    }
    QString _texto;
};

// Same look as rotuloCom(), but the text gives way to the width of the row. Meant for text of
// unknown length, where rotuloCom() would demand its full width.
QLabel* linhaCom(const QString& texto, tema::Papel papel, const QColor& cor, bool negrito = false) {
    auto* l = new LinhaCortada(texto);
    QFont f = tema::atual().fonte(papel);
    if (negrito) f.setWeight(QFont::DemiBold);
    l->setFont(f);
    l->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tema::css(cor)));
    return l;
}

QLabel* selo(const QString& texto, const QColor& cor) {
    auto* l = rotuloCom(texto, tema::Papel::pilulaCompacta, cor);
    // This replaces the style sheet set by rotuloCom(), so the text colour has to be given again.
    // The background is the same colour at alpha 28 of 255, about 11%.
    l->setStyleSheet(u"color: %1; background: %2; border-radius: 7px; padding: 1px 6px;"_s.arg(
        tema::css(cor), tema::css(QColor(cor.red(), cor.green(), cor.blue(), 28))));
    return l;
}

} // namespace

// ---- The sheet

FolhaDoModelo::FolhaDoModelo(folha_do_modelo::AoEscolherNivel aoEscolherNivel,
                             std::optional<Conversation> conversa, std::optional<QString> conversaId,
                             Provedores& provedores, AjustesDaConversa& ajustes, const ConversaAberta& aberta,
                             const SessaoDaConta& sessao, QWidget* pai, tema::Avisos& avisos,
                             std::function<Db&()> banco)
    : QWidget(pai), _provedores(provedores), _ajustes(ajustes), _aberta(aberta), _sessao(sessao),
      _banco(std::move(banco)), _aoEscolherNivel(std::move(aoEscolherNivel)),
      _conversaId(std::move(conversaId)), _alvo(std::move(conversa)) {
    setObjectName(u"seletor-modelo-e-raciocinio"_s);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::p);
    _coluna->setSpacing(tema::espaco::p);
    // The header and the list are drawn again on every change; the card, the search field
    // and the error line are kept, so a drag or typing is never cut short by a redraw.
    _cabecalhoHost = new QWidget;
    auto* h = new QVBoxLayout(_cabecalhoHost);
    h->setContentsMargins(0, 0, 0, 0);
    _coluna->addWidget(_cabecalhoHost);
    _cartao = new CartaoDeRaciocinio;
    _cartao->hide();
    // The slot cannot wait for a coroutine, so the choice is released to run by itself, with a
    // prefix that names it.
    connect(_cartao, &CartaoDeRaciocinio::nivelEscolhido, this, [this](const QString& nivel) {
        assincrono::soltar(escolherNivel(nivel), u"[modelos] nível: "_s);
    });
    // Touching the model on the card opens the section of the provider in use. It inserts and does
    // not toggle, so a second touch leaves the section open.
    connect(_cartao, &CartaoDeRaciocinio::modeloTocado, this, [this] {
        if (const auto p = _provedores.provedorDaConversa(_emVista())) {
            _expandidos.insert(p->id);
            _redesenhar();
        }
    });
    _coluna->addWidget(_cartao);
    _campoDeBusca = new QLineEdit;
    _campoDeBusca->setObjectName(u"seletor-campo-busca"_s);
    _campoDeBusca->setPlaceholderText(idioma::t(u"Filtrar modelo"_s));
    _campoDeBusca->setClearButtonEnabled(true);
    _campoDeBusca->hide();
    connect(_campoDeBusca, &QLineEdit::textChanged, this, &FolhaDoModelo::definirBusca);
    _coluna->addWidget(_campoDeBusca);
    _rotuloErro = componentes::rotuloDeTexto();
    _rotuloErro->setObjectName(u"seletor-erro"_s);
    _rotuloErro->setWordWrap(true);
    _rotuloErro->hide();
    _coluna->addWidget(_rotuloErro);
    _coluna->addWidget(componentes::divisor());
    _lista = new QScrollArea;
    _lista->setObjectName(u"lista-de-modelos"_s);
    _lista->setFrameShape(QFrame::NoFrame);
    _lista->setWidgetResizable(true);
    _lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _lista->setMinimumHeight(160);
    // The list sits on the sheet's own background.
    _lista->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    _lista->viewport()->setAutoFillBackground(false);
    _coluna->addWidget(_lista, 1);

    // Any of these sources can change what a row or the header shows, so each leads to a full
    // redraw. The sheet is the receiver, which ends the connections when it is destroyed.
    connect(&_provedores, &Provedores::mudou, this, &FolhaDoModelo::_redesenhar);
    connect(&_ajustes, &AjustesDaConversa::mudou, this, &FolhaDoModelo::_redesenhar);
    connect(&_aberta, &ConversaAberta::mudou, this, &FolhaDoModelo::_redesenhar);
    connect(&_sessao, &SessaoDaConta::mudou, this, &FolhaDoModelo::_redesenhar);
    connect(&avisos, &tema::Avisos::mudou, this, &FolhaDoModelo::_redesenhar);
    // The provider in use starts expanded, so this comes before the first drawing. When just an id
    // was given, _alvo is still empty and the open conversation stands in until comecar() has read
    // the right one.
    if (const auto perfil = _provedores.provedorDaConversa(_alvo ? _alvo : _aberta.atual()))
        _expandidos.insert(perfil->id);
    _redesenhar();
}

// Does the sheet's first loading. The provider known right now is refreshed at once; with an id
// alone, the conversation is read from the database and its provider is expanded and refreshed
// too. Up to two refreshes can therefore start, one for the open conversation's provider and one
// for the conversation read.
void FolhaDoModelo::comecar() {
    const std::optional<ProviderProfile> primeiro =
        _provedores.provedorDaConversa(_alvo ? _alvo : _aberta.atual());
    if (!_alvo && _conversaId) {
        // The lambda captures nothing and takes all it needs as parameters. Parameters are stored
        // in the coroutine's frame, whereas captures would die with the temporary lambda at the
        // first suspension.
        assincrono::soltar(
            [](QPointer<FolhaDoModelo> folha, QString id, Db& banco) -> QCoro::Task<> {
                auto leitura = banco.getConversation(id);
                const std::optional<Conversation> lida = co_await std::move(leitura);
                if (!folha) co_return;
                // If the id is not in the database this stays empty, and _emVista() goes on
                // answering with the open conversation.
                folha->_alvo = lida;
                const auto perfil = folha->_provedores.provedorDaConversa(lida);
                if (perfil) {
                    folha->_expandidos.insert(perfil->id);
                    folha->_atualizarEmSegundoPlano(*perfil);
                }
                folha->_redesenhar();
            }(this, *_conversaId, _banco()),
            u"[modelos] conversa da folha: "_s);
    }
    if (primeiro) _atualizarEmSegundoPlano(*primeiro);
}

// Fetches a provider's models without being asked to by the user, so a failure goes to the log and
// the error line stays as it is; recarregar() is the variant that shows it. The service is passed
// apart from the sheet, so the fetch does not depend on the sheet staying open.
void FolhaDoModelo::_atualizarEmSegundoPlano(ProviderProfile perfil) {
    assincrono::soltar(
        [](QPointer<FolhaDoModelo> folha, Provedores* provedores, ProviderProfile p) -> QCoro::Task<> {
            try {
                auto busca = provedores->buscarModelos(std::move(p));
                const QStringList modelos = co_await std::move(busca);
                Q_UNUSED(modelos);
            } catch (...) {
                depuracao::escrever(
                    folha_do_modelo::linhaDaFalhaDeFundo(depuracao::textoDoErro(std::current_exception())));
            }
            if (folha) folha->_redesenhar();
        }(this, &_provedores, std::move(perfil)),
        u"[modelos] "_s);
}

// The conversation the sheet is about: the one given or loaded, otherwise the open one. It is
// empty when there is neither, and callers have to cope with that.
std::optional<Conversation> FolhaDoModelo::_emVista() const {
    return _alvo ? _alvo : _aberta.atual();
}

QString FolhaDoModelo::_modeloDaConversa() const {
    const auto c = _emVista();
    return c ? c->model : QString();
}

// The conversation's own model comes first, then the default of the provider that serves it. The
// result is empty when neither exists, and the header then shows a count of models in its place.
QString FolhaDoModelo::_modeloAtual() const {
    const QString daConversa = _modeloDaConversa();
    if (!daConversa.isEmpty()) return daConversa;
    const auto perfil = _provedores.provedorDaConversa(_emVista());
    return perfil ? perfil->model : QString();
}

// A level tapped in this sheet takes precedence over the stored one, so the card shows the choice
// while escolherNivel() is still saving it.
QString FolhaDoModelo::_nivelMostrado() const {
    return _nivelEscolhido ? *_nivelEscolhido : _ajustes.nivelRaciocinioDe(_emVista());
}

// ---- Actions

void FolhaDoModelo::alternarBusca() {
    _buscaVisivel = !_buscaVisivel;
    if (!_buscaVisivel) {
        // Clearing the field would call definirBusca() and draw once for that and again below.
        // With the signal blocked, _busca is emptied by hand and one redraw covers both changes.
        const QSignalBlocker bloqueio(_campoDeBusca);
        _campoDeBusca->clear();
        _busca.clear();
    }
    _redesenhar();
    // The field is made visible by the redraw above, so it takes the focus after it.
    if (_buscaVisivel) _campoDeBusca->setFocus();
}

// The search is kept in lower case, the form _secao() compares with. Going from "abc" to "ABC"
// therefore changes nothing and skips the redraw.
void FolhaDoModelo::definirBusca(const QString& texto) {
    const QString nova = texto.toLower();
    if (nova == _busca) return;
    _busca = nova;
    _redesenhar();
}

void FolhaDoModelo::alternarExpandido(const QString& provedorId) {
    // remove() tells whether the id was in the set, so one call both collapses an expanded section
    // and detects a collapsed one that must be added.
    if (!_expandidos.remove(provedorId)) _expandidos.insert(provedorId);
    _redesenhar();
}

void FolhaDoModelo::alternarTodos(const QString& provedorId) {
    if (!_mostrandoTodos.remove(provedorId)) _mostrandoTodos.insert(provedorId);
    _redesenhar();
}

// Reloads one provider's list at the user's request. The id is noted and drawn before the wait, so
// the ring replaces the reload button, and any earlier error is cleared at the start.
QCoro::Task<> FolhaDoModelo::recarregar(ProviderProfile perfil) {
    QPointer<FolhaDoModelo> eu = this;
    _recarregando = perfil.id;
    _erro.reset();
    _redesenhar();
    std::optional<QString> falha;
    try {
        auto busca = _provedores.buscarModelos(std::move(perfil));
        const QStringList modelos = co_await std::move(busca);
        Q_UNUSED(modelos);
    } catch (...) {
        const std::exception_ptr erro = std::current_exception();
        // A vault that did not answer gets a phrase of its own; any other error is shown as its
        // own text, redacted. The result stays in a local variable because the sheet may be gone
        // by now, and it is copied to _erro after the check below.
        falha = falha_de_sync::cofreNaoRespondeu(erro)
                    ? falha_de_sync::fraseDoCofreQueNaoRespondeu()
                    : RedatorDeSegredos::redigir(depuracao::textoDoErro(erro));
    }
    if (!eu) co_return;
    if (falha) _erro = falha;
    _recarregando.reset();
    _redesenhar();
}

// Shows the level first and saves it afterwards. A callback given by the sheet's creator replaces
// the write to the settings service, so the two do not both run.
QCoro::Task<> FolhaDoModelo::escolherNivel(QString nivel) {
    QPointer<FolhaDoModelo> eu = this;
    _nivelEscolhido = nivel;
    _redesenhar();
    if (_aoEscolherNivel) {
        auto escolha = _aoEscolherNivel(nivel);
        co_await std::move(escolha);
    } else {
        auto escolha = _ajustes.definirRaciocinio(nivel);
        co_await std::move(escolha);
    }
    if (eu) _redesenhar();
}

// Applies a chosen model in one of three ways. With no conversation at all it becomes the
// profile's default. With an open one and no id given, that conversation is updated and then the
// default. With an id, that conversation is updated, and the default follows just if it is the
// open one. If a step throws, the later ones are skipped and the sheet is not asked to close.
QCoro::Task<> FolhaDoModelo::escolherModelo(ProviderProfile perfil, QString modelo) {
    QPointer<FolhaDoModelo> eu = this;
    // The services outlive the sheet, which may close while a step waits.
    Provedores& provedores = _provedores;
    AjustesDaConversa& definicoes = _ajustes;
    const ConversaAberta& aberta = _aberta;
    const SessaoDaConta& sessao = _sessao;
    // What is in view is read before the first wait, while the sheet is sure to exist and before
    // the writes below can change it.
    const std::optional<Conversation> emVista = _emVista();
    const bool codigoEmVista = definicoes.modoCodigoDe(emVista);
    const Json* informacao = informacaoDe(perfil, modelo);
    // A model without an entry leaves a null value here, which fails the is_object() tests and so
    // switches off every flag below.
    const Json info = informacao ? *informacao : Json();

    // The profile's default model becomes the chosen one, and all profiles are saved.
    const auto tornarPadrao = [](Provedores* provedores, QString id, QString m) -> QCoro::Task<> {
        auto ativo = provedores->definirProvedorAtivo(id);
        co_await std::move(ativo);
        // The loop walks a copy of the list, because substituirPerfil() changes the service's
        // profiles while it runs. Other profiles are left as they are.
        const QList<ProviderProfile> perfis = provedores->provedores();
        for (ProviderProfile p : perfis)
            if (p.id == id) {
                p.model = m;
                provedores->substituirPerfil(p);
            }
        auto salvar = provedores->salvarProvedores();
        co_await std::move(salvar);
    };
    // True when the model carries "forca_zu" and definicoes.zu() is not already true. An
    // administrator in code mode is exempt; an administrator outside it is not. Being a function,
    // it reads the settings when called, after the earlier writes, and not when the coroutine
    // starts.
    const auto forcarZu = [&]() -> bool {
        return info.is_object() && sinalizado(info, "forca_zu") && (!sessao.souAdmin() || !codigoEmVista) &&
               !definicoes.zu();
    };

    // Tells whether the choice touched the open conversation, the condition for applying the
    // model's flags at the end. The first branch has no conversation and handles "forca_zu" by
    // itself.
    bool bandeiras = false;
    if (!_conversaId && !aberta.atual()) {
        auto padrao = tornarPadrao(&provedores, perfil.id, modelo);
        co_await std::move(padrao);
        if (forcarZu()) {
            auto zu = definicoes.definirZu();
            co_await std::move(zu);
        }
    } else if (!_conversaId) {
        AjustesDaConversa::AjustesDaAtual ajustes;
        ajustes.providerId = perfil.id;
        ajustes.model = modelo;
        auto atual = definicoes.atualizarAtual(ajustes);
        co_await std::move(atual);
        auto padrao = tornarPadrao(&provedores, perfil.id, modelo);
        co_await std::move(padrao);
        bandeiras = true;
    } else {
        const QString id = *_conversaId;
        auto gravar = definicoes.atualizarModeloDaConversa(id, modelo, perfil.id);
        co_await std::move(gravar);
        // Asked after the write has finished, since another conversation may have been opened
        // meanwhile. Changing a conversation that is not open leaves the default model and the
        // flags alone.
        if (aberta.ehAberta(id)) {
            auto padrao = tornarPadrao(&provedores, perfil.id, modelo);
            co_await std::move(padrao);
            bandeiras = true;
        }
    }
    if (bandeiras && info.is_object()) {
        if (forcarZu()) {
            auto zu = definicoes.definirZu();
            co_await std::move(zu);
        }
        // The search is turned off just when it is on in the open conversation, which avoids a
        // needless write. As with the flag above, an administrator in code mode keeps the setting.
        if (sinalizado(info, "desliga_web") && definicoes.pesquisaLigadaEm(aberta.atual()) &&
            !(sessao.souAdmin() && codigoEmVista)) {
            auto web = definicoes.desligarPesquisa();
            co_await std::move(web);
        }
    }
    if (eu) Q_EMIT eu->fecharPedido();
}

void FolhaDoModelo::_tocarIndisponivel(const QString& dica) {
    AvisoNoTopo::avisarNoTopo(this,
                              dica.isEmpty() ? idioma::t(u"Esse motor está desligado no servidor."_s) : dica);
}

void FolhaDoModelo::_gerenciarProvedores() {
    // The sheet asks to close first, and the settings screen is opened without it as context,
    // since it may be on its way out.
    Q_EMIT fecharPedido();
    tela_no_layout::abrirTela(
        nullptr, u"ajustes-provedores"_s, [] { return new SettingsPage(u"provedores"_s); },
        DestinoDoTrilho::ajustes, Navegador::atual());
}

void FolhaDoModelo::_adicionarProvedor() {
    // The window is taken before the close request, because the sheet can no longer lead to it
    // afterwards. The guarded pointer turns null if that window is closed too, and the picker is
    // then not shown.
    QPointer<QWidget> abridor = parentWidget() ? parentWidget()->window() : window();
    Q_EMIT fecharPedido();
    assincrono::soltar(
        [](QPointer<QWidget> dono) -> QCoro::Task<> {
            if (!dono) co_return;
            auto seletor = onboarding::showProviderPicker(dono.data());
            const Preset* preset = co_await std::move(seletor);
            // No preset means that nothing was picked, so no screen is opened.
            if (!preset) co_return;
            tela_no_layout::abrirTela(
                nullptr, u"provedor-novo"_s, [preset] { return new ProviderPage(preset); },
                DestinoDoTrilho::ajustes, Navegador::atual());
        }(abridor),
        u"[provedores] adicionar: "_s);
}

// ---- Drawing

void FolhaDoModelo::_redesenhar() {
    // Rebuilds the header and the list from the current state, and updates the card, the search
    // field and the error line in place. It can be called from a click on one of the widgets being
    // replaced, so the old ones must not be destroyed on the spot.
    const tema::Cores& cores = tema::atual().cores();
    const std::optional<Conversation> emVista = _emVista();

    QLayout* topo = _cabecalhoHost->layout();
    while (QLayoutItem* item = topo->takeAt(0)) {
        // Out of the tree at once (a button of it may be the one calling), deleted later.
        componentes::tirarDaTela(item->widget());
        // takeAt() hands over the layout item, which is a separate object from its widget and has
        // to be deleted here.
        delete item;
    }
    topo->addWidget(_cabecalho());

    if (folha_do_modelo::modeloEscolheRaciocinio(_ajustes, emVista)) {
        const QString atual = _modeloAtual();
        _cartao->definir(_ajustes.niveisDeRaciocinioDe(emVista), _nivelMostrado(),
                         _ajustes.nivelRaciocinioPadraoDe(emVista),
                         atual.isEmpty() ? idioma::t(u"Modelo"_s) : _provedores.rotuloDoModelo(atual));
        _cartao->show();
    } else {
        _cartao->hide();
    }
    _campoDeBusca->setVisible(_buscaVisivel);
    _rotuloErro->setVisible(_erro.has_value());
    _rotuloErro->setText(_erro.value_or(QString()));
    _rotuloErro->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tema::css(cores.erro)));
    _rotuloErro->setFont(tema::atual().fonte(tema::Papel::legenda));

    // The new list would start at the top, so the scroll position is kept and put back once the
    // list is in place. If the list became shorter, the scroll bar limits the value to its range.
    const int posicao = _lista->verticalScrollBar()->value();
    auto* lista = new QWidget;
    lista->setAutoFillBackground(false);
    auto* linhas = new QVBoxLayout(lista);
    linhas->setContentsMargins(0, 0, 0, 0);
    linhas->setSpacing(tema::espaco::xxs);
    for (const ProviderProfile& p : _provedores.provedores())
        if (QWidget* secao = _secao(p, emVista)) linhas->addWidget(secao);
    linhas->addWidget(_rodape());
    linhas->addStretch();
    // setWidget() deletes the list it replaces at once, perhaps with the clicked row inside it.
    // Taking the old one out first avoids that. On the first drawing there is none and
    // takeWidget() gives null.
    componentes::tirarDaTela(_lista->takeWidget());
    _lista->setWidget(lista);
    _lista->verticalScrollBar()->setValue(posicao);
}

QWidget* FolhaDoModelo::_cabecalho() {
    const tema::Cores& cores = tema::atual().cores();
    auto* cabecalho = new QWidget;
    auto* linha = new QHBoxLayout(cabecalho);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(tema::espaco::xs);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addWidget(
        rotuloCom(idioma::t(u"Modelo"_s), tema::Papel::tituloDeLista, cores.naSuperficie, true));
    // With a model, the line shows its label, followed by the reasoning level if the model lets
    // one be chosen. Without one it counts the models of all providers, filtered ones included:
    // lists of 5 and 7 give "12 · Modelos".
    QString resumo;
    const QString atual = _modeloAtual();
    if (!atual.isEmpty()) {
        resumo = _provedores.rotuloDoModelo(atual);
        if (folha_do_modelo::modeloEscolheRaciocinio(_ajustes, _emVista()))
            resumo += u" · "_s + folha_do_modelo::rotuloDoNivelDeRaciocinio(_nivelMostrado());
    } else {
        qsizetype total = 0;
        for (const ProviderProfile& p : _provedores.provedores())
            total += p.models.size();
        resumo = QString::number(total) + u" · "_s + idioma::t(u"Modelos"_s);
    }
    auto* linhaResumo = linhaCom(resumo, tema::Papel::legenda, cores.naSuperficieVariante);
    linhaResumo->setObjectName(u"seletor-modelo-resumo"_s);
    textos->addWidget(linhaResumo);
    linha->addLayout(textos, 1);
    auto* buscar = componentes::botaoDeIcone(_buscaVisivel ? u"busca_desligada"_s : u"buscar"_s,
                                             idioma::t(u"Filtrar modelo"_s));
    buscar->setObjectName(u"seletor-buscar-modelo"_s);
    connect(buscar, &QToolButton::clicked, this, &FolhaDoModelo::alternarBusca);
    linha->addWidget(buscar);
    auto* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
    fechar->setObjectName(u"seletor-fechar"_s);
    connect(fechar, &QToolButton::clicked, this, &FolhaDoModelo::fecharPedido);
    linha->addWidget(fechar);
    return cabecalho;
}

// Builds one provider's section: a header that is always clickable and, when expanded, its rows.
// It returns null when a search finds nothing here, and the caller then skips the provider;
// without a search, even an empty provider keeps its header.
QWidget* FolhaDoModelo::_secao(const ProviderProfile& perfil, const std::optional<Conversation>& emVista) {
    const tema::Cores& cores = tema::atual().cores();
    const bool filtrado = perfil.temFiltroDeModelos();
    const bool todos = _mostrandoTodos.contains(perfil.id);
    // A search opens every section that has matches without touching _expandidos, so the sections
    // return to their earlier state when the search is cleared.
    const bool expandido = _expandidos.contains(perfil.id) || !_busca.isEmpty();
    const QStringList base = !filtrado || todos ? perfil.models : perfil.modelosParaMostrar();
    const QStringList doModo =
        Provedores::motoresDoModo(base, _provedores.ehDaCasa(perfil), _ajustes.modoCodigoDe(emVista));
    QStringList achados;
    // The search accepts a match in the id or in the displayed label, since the two may have
    // little in common.
    for (const QString& m : doModo) {
        if (_busca.isEmpty() || m.toLower().contains(_busca) ||
            _provedores.rotuloDoModelo(m, perfil.presetId).toLower().contains(_busca))
            achados << m;
    }
    if (!_busca.isEmpty() && achados.isEmpty()) return nullptr;

    auto* secao = new QWidget;
    secao->setObjectName(u"model-provider-"_s + perfil.id);
    auto* coluna = new QVBoxLayout(secao);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::xxs);

    QPointer<FolhaDoModelo> eu = this;
    const QString id = perfil.id;
    auto* cabecalho = new Tocavel([eu, id] {
        if (eu) eu->alternarExpandido(id);
    });
    cabecalho->setObjectName(u"cabecalho-"_s + perfil.id);
    // The style sheet selects by this property, which keeps the hover background off the labels
    // inside the header. It is set before the style sheet, as Qt does not restyle a widget by
    // itself when a property changes.
    cabecalho->setProperty("tocavel", true);
    cabecalho->setStyleSheet(
        u"*[tocavel=\"true\"] { border-radius: 10px; } *[tocavel=\"true\"]:hover { background: %1; }"_s.arg(
            tema::css(cores.hover)));
    auto* linha = new QHBoxLayout(cabecalho);
    linha->setContentsMargins(tema::espaco::xs, tema::espaco::xs, tema::espaco::xs, tema::espaco::xs);
    linha->setSpacing(tema::espaco::p);
    // value(0) gives an empty string for an empty list, where indexing would be out of bounds.
    const QString modeloDaMarca = !perfil.model.isEmpty() ? perfil.model : perfil.models.value(0);
    linha->addWidget(new MarcaDoProvedor(modeloDaMarca, perfil, 22));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    const QString nome = _provedores.ehDaCasa(perfil) ? u"Lumora"_s : perfil.name;
    auto* rotuloNome = linhaCom(nome, tema::Papel::corpo, cores.naSuperficie, true);
    rotuloNome->setObjectName(u"nome-"_s + perfil.id);
    textos->addWidget(rotuloNome);
    // The count ignores both the search and the code mode. A filter that picks 3 of 12 models
    // gives "3/12 modelos"; without a filter the same provider shows "12 modelos".
    const qsizetype quantos = perfil.models.size();
    const QString contagem =
        filtrado ? idioma::t(u"%1/%2 modelos"_s).arg(perfil.modelosParaMostrar().size()).arg(quantos)
                 : (quantos == 1 ? idioma::t(u"1 modelo"_s) : idioma::t(u"%1 modelos"_s).arg(quantos));
    auto* rotuloContagem = rotuloCom(contagem, tema::Papel::legenda, cores.naSuperficieVariante);
    rotuloContagem->setObjectName(u"contagem-"_s + perfil.id);
    textos->addWidget(rotuloContagem);
    linha->addLayout(textos, 1);
    if (_recarregando == perfil.id) {
        // A small turning ring while the provider's list is being reloaded on request.
        QWidget* girando = componentes::girador(18, 2);
        girando->setObjectName(u"recarregando-"_s + perfil.id);
        linha->addWidget(girando);
    } else {
        auto* recarregarBotao = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Atualizar lista"_s));
        recarregarBotao->setObjectName(u"recarregar-"_s + perfil.id);
        // The click comes long after this call, when `perfil` may refer to a list the service has
        // since replaced, so the handler keeps its own copy.
        const ProviderProfile copia = perfil;
        connect(recarregarBotao, &QToolButton::clicked, this, [eu, copia] {
            if (eu) assincrono::soltar(eu->recarregar(copia), u"[modelos] recarregar: "_s);
        });
        linha->addWidget(recarregarBotao);
    }
    auto* seta = new QLabel;
    seta->setPixmap(
        recursos::iconeDaInterface(expandido ? u"seta_cima"_s : u"seta_baixo"_s, cores.naSuperficieVariante)
            .pixmap(18, 18));
    linha->addWidget(seta);
    coluna->addWidget(cabecalho);

    if (!expandido) return secao;
    if (perfil.models.isEmpty()) {
        auto* vazio = new QWidget;
        vazio->setObjectName(u"sem-modelos-"_s + perfil.id);
        auto* l = new QHBoxLayout(vazio);
        l->setContentsMargins(tema::espaco::gg + tema::espaco::p, 0, tema::espaco::xs, 0);
        l->addWidget(rotuloCom(idioma::t(u"Nenhum modelo carregado ainda."_s), tema::Papel::legenda,
                               cores.naSuperficieVariante),
                     1);
        auto* buscarBotao = componentes::botao(idioma::t(u"Buscar"_s));
        buscarBotao->setObjectName(u"buscar-modelos-"_s + perfil.id);
        const ProviderProfile copia = perfil;
        connect(buscarBotao, &QPushButton::clicked, this, [eu, copia] {
            if (eu) assincrono::soltar(eu->recarregar(copia), u"[modelos] recarregar: "_s);
        });
        l->addWidget(buscarBotao);
        coluna->addWidget(vazio);
    }
    const QString daConversa = _modeloDaConversa();
    // Both the provider and the model have to match, because two providers may offer the same id.
    // The comparison uses the conversation's own model: a default inherited from the profile
    // appears in the header, but no row is marked for it.
    const bool mesmoProvedor = emVista && emVista->providerId == perfil.id;
    for (const QString& m : achados)
        coluna->addWidget(_linhaDoModelo(perfil, m, mesmoProvedor && m == daConversa));
    if (filtrado) {
        const QString texto =
            todos ? idioma::t(u"Mostrar só os escolhidos"_s)
                  : idioma::t(u"Mostrar todos"_s) + u" ("_s + QString::number(perfil.models.size()) + u")"_s;
        auto* alternar = componentes::botao(texto);
        alternar->setObjectName(u"mostrar-todos-"_s + perfil.id);
        connect(alternar, &QPushButton::clicked, this, [eu, id] {
            if (eu) eu->alternarTodos(id);
        });
        coluna->addWidget(alternar, 0, Qt::AlignLeft);
    }
    return secao;
}

// Builds a model's row: status dot, label with badges, an optional second line and the mark of the
// chosen one. An unavailable model stays clickable, but the click explains why and does not choose
// it.
QWidget* FolhaDoModelo::_linhaDoModelo(const ProviderProfile& perfil, const QString& modelo, bool escolhido) {
    const tema::Cores& cores = tema::atual().cores();
    const QString rotulo = _provedores.rotuloDoModelo(modelo, perfil.presetId);
    const Json* informacao = informacaoDe(perfil, modelo);
    QString descricao;
    if (informacao)
        if (const Json* d = json::campo(*informacao, "descricao"); d && !d->is_null())
            descricao = idioma::t(json::formaDeTexto(*d));
    const QStringList selos = informacao ? folha_do_modelo::selosDoModelo(*informacao) : QStringList();
    const auto status = Provedores::statusDoModelo(perfil, modelo); // (hint, status)
    // A provider that reports no status leaves the model available; one that reports anything
    // other than "online" makes it unavailable.
    const bool disponivel = !status || status->second == u"online";
    const QString dica = status ? status->first : QString();

    QPointer<FolhaDoModelo> eu = this;
    const ProviderProfile copia = perfil;
    auto* linha = new Tocavel([eu, copia, modelo, disponivel, dica] {
        if (!eu) return;
        if (!disponivel) {
            eu->_tocarIndisponivel(dica);
            return;
        }
        assincrono::soltar(eu->escolherModelo(copia, modelo), u"[modelos] escolher: "_s);
    });
    linha->setObjectName(u"modelo-"_s + perfil.id + u"-"_s + modelo);
    linha->setAccessibleName(rotulo);
    linha->setProperty("escolhido", escolhido);
    linha->setProperty("disponivel", disponivel);
    const QString fundo = escolhido ? tema::css(cores.foco) : u"transparent"_s;
    linha->setProperty("tocavel", true);
    linha->setStyleSheet(
        u"*[tocavel=\"true\"] { background: %1; border-radius: 10px; } *[tocavel=\"true\"]:hover { background: %2; }"_s
            .arg(fundo, tema::css(cores.hover)));
    auto* fora = new QHBoxLayout(linha);
    fora->setContentsMargins(tema::espaco::p + 2, tema::espaco::xs + 1, tema::espaco::p,
                             tema::espaco::xs + 1);
    fora->setSpacing(tema::espaco::p);

    auto* ponto = new QLabel;
    ponto->setFixedSize(10, 10);
    ponto->setObjectName(u"ponto"_s);
    // Three looks: a hollow ring when no status is known, a filled green dot when online and a
    // grey one otherwise. A radius of 5 on a 10 pixel square makes it round.
    if (!status)
        ponto->setStyleSheet(u"border: 1.5px solid %1; border-radius: 5px;"_s.arg(tema::css(cores.contorno)));
    else
        ponto->setStyleSheet(u"background: %1; border-radius: 5px;"_s.arg(
            status->second == u"online" ? u"#16A34A"_s : u"#94A3B8"_s));
    fora->addWidget(ponto, 0, Qt::AlignTop | Qt::AlignHCenter);
    auto* coluna = new QVBoxLayout;
    coluna->setSpacing(1);
    auto* primeira = new QHBoxLayout;
    primeira->setSpacing(tema::espaco::xs);
    auto* titulo = rotuloCom(rotulo, tema::Papel::corpo,
                             disponivel ? cores.naSuperficie : cores.naSuperficieVariante, escolhido);
    titulo->setObjectName(u"rotulo"_s);
    // Long labels are cut; the badges follow the label.
    titulo->setText(titulo->fontMetrics().elidedText(rotulo, Qt::ElideRight, 210));
    primeira->addWidget(titulo);
    for (const QString& s : selos)
        primeira->addWidget(selo(s, cores.primaria));
    if (status && status->second != u"online")
        primeira->addWidget(selo(idioma::t(u"desligado"_s), cores.naSuperficieVariante));
    primeira->addStretch(1);
    coluna->addLayout(primeira);
    QString segunda = descricao.trimmed();
    // For an unavailable model the reason matters more than the description, so the hint takes its
    // place; with no hint the description stays.
    if (!disponivel && !dica.isEmpty()) segunda = dica;
    if (!segunda.isEmpty()) {
        auto* l = linhaCom(segunda, tema::Papel::legenda, cores.naSuperficieVariante);
        l->setObjectName(u"segunda-linha"_s);
        coluna->addWidget(l);
    }
    fora->addLayout(coluna, 1);
    if (escolhido) {
        auto* marca = new QLabel;
        marca->setObjectName(u"escolhido"_s);
        marca->setPixmap(recursos::iconeDaInterface(u"check"_s, cores.primaria).pixmap(18, 18));
        fora->addWidget(marca);
    }
    return linha;
}

// The footer sits inside the scrolled list, after the last section, and is rebuilt with it on each
// redraw.
QWidget* FolhaDoModelo::_rodape() {
    auto* rodape = new QWidget;
    auto* linha = new QHBoxLayout(rodape);
    linha->setContentsMargins(0, tema::espaco::p, 0, 0);
    linha->setSpacing(tema::espaco::p);
    auto* gerenciar = componentes::botao(idioma::t(u"Gerenciar provedores"_s));
    gerenciar->setObjectName(u"seletor-gerenciar-provedores"_s);
    connect(gerenciar, &QPushButton::clicked, this, &FolhaDoModelo::_gerenciarProvedores);
    auto* adicionar = componentes::botao(idioma::t(u"Adicionar provedor"_s));
    adicionar->setObjectName(u"seletor-adicionar-provedor"_s);
    connect(adicionar, &QPushButton::clicked, this, &FolhaDoModelo::_adicionarProvedor);
    linha->addWidget(gerenciar);
    linha->addWidget(adicionar);
    linha->addStretch();
    return rodape;
}
