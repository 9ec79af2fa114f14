/*
 * Runs one connection attempt as a coroutine: ask the server to start, open the consent address in
 * the browser, wait in a polling dialog, let the person pick pages and channels, then send the
 * choices. Both dialogs hand their result back as JSON text through the panel, and the coroutine
 * parses it and decides whether to go on. The session captured at the start serves every request
 * of the attempt, and the `state` text ties the start, the polls and the final request together.
 * The screen can go away during any wait, so it is held weakly and tested before it hosts another
 * dialog.
 */
#include "ui/mensagens/conectar_meta.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "mensagens/registros_mensagens.h"
#include "plataforma/abrir_externo.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/aviso_mensagens.h"
#include "ui/mensagens/servicos_dos_canais.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using registros_mensagens::textoDe;

namespace {

// Counted in QString units, with the ellipsis included.
constexpr int kMaiorTextoDaPagina = 120;

// A text from the server as it is shown: one line, cut where no layout could hold it.
QString curto(const QString& texto) {
    // Line breaks and runs of spaces become single spaces before the length is measured. A text of
    // 120 units stays whole; one of 121 keeps its first 119 plus the ellipsis, so the result is
    // never longer than the limit.
    QString t = texto.simplified();
    if (t.size() > kMaiorTextoDaPagina) t = t.left(kMaiorTextoDaPagina - 1) + u'…';
    return t;
}

// The page's round mark: a white flag on Meta's blue.
class MarcaDaPagina : public QWidget {
public:
    // The flag in paintEvent is drawn at fixed coordinates for this 36 by 36 square; another size
    // would leave it off centre.
    MarcaDaPagina() { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x08, 0x66, 0xFF));
        p.drawEllipse(rect());
        p.setBrush(Qt::white);
        // The pole covers x 12 to 14 and y 9 to 27. The triangle below starts at x 14, the pole's
        // right edge, so the two shapes join without a gap.
        p.drawRect(QRectF(12, 9, 2, 18));
        QPolygonF bandeira;
        bandeira << QPointF(14, 9) << QPointF(25, 12) << QPointF(14, 17);
        p.drawPolygon(bandeira);
    }
};

// Turns a panel's result back into JSON. A panel closed without a value and a text that does not
// parse both give a null Json, so callers need only check the shape of what they get.
Json daVariante(const std::optional<QVariant>& v) {
    if (!v) return Json();
    return json::tentarLer(v->toString()).value_or(Json());
}

} // namespace

bool ConectarMeta::_abrir(const QString& url) {
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.scheme() != u"https" || u.host().isEmpty()) return false;
    return abrir_externo::abrir(u);
}

// The raw pointer is only good until the first co_await; after that the code goes through `ctx`,
// which becomes null when the screen is destroyed.
QCoro::Task<bool> ConectarMeta::conectar(QWidget* contexto) {
    QPointer<QWidget> ctx(contexto);
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    // Holds its own weak copy of the screen, so a notice due after the screen has closed is
    // dropped.
    const auto avisar = [ctx](const QString& texto) {
        if (ctx) visual_mensagens::avisarMensagens(ctx, texto);
    };
    Json inicio;
    try {
        inicio = co_await MensagensApi::pedir(sessao, u"POST"_s, u"/meta/iniciar"_s);
    } catch (...) {
        avisar(mensagens_api::textoDoErroDeMensagens(std::current_exception()));
        co_return false;
    }
    const QString state = textoDe(inicio, "state");
    const QString url = textoDe(inicio, "url");
    const QString codigo = textoDe(inicio, "codigo");
    // Without `state` the polls could not name the attempt, and without `url` there is nothing to
    // open. An empty `codigo` is accepted: the wait dialog then leaves the code out.
    if (state.isEmpty() || url.isEmpty()) co_return false;
    if (!_abrir(url)) {
        avisar(idioma::t(u"Não consegui abrir o navegador."_s));
        co_return false;
    }
    // The screen may have closed while the start request was under way, and the panel needs it as
    // its host.
    if (!ctx) co_return false;
    largura::OpcoesDoPainel espera;
    espera.largura = 480;
    espera.altura = 420;
    espera.dispensavel = false;
    const std::optional<QVariant> fim = co_await largura::abrirPainel(
        ctx,
        [sessao, state, codigo](largura::Painel& painel) -> QWidget* {
            auto* w = new conectar_meta::EsperandoMeta(sessao, state, codigo);
            // The dialog's signal may arrive when the panel is already gone, hence the weak
            // pointer in both handlers.
            QPointer<largura::Painel> p(&painel);
            QObject::connect(w, &conectar_meta::EsperandoMeta::terminou, w, [p](Json r) {
                if (p) p->fechar(QVariant(json::texto(r)));
            });
            QObject::connect(w, &conectar_meta::EsperandoMeta::cancelado, w, [p] {
                if (p) p->fechar();
            });
            return w;
        },
        espera);
    // No value means the wait ended without an answer, as after "Cancelar", so the run stops
    // without a notice.
    if (!fim || !ctx) co_return false;
    const Json resposta = daVariante(fim);
    // "escolher" is the one status that leads on to the page choice. Anything else counts as
    // failure, including the "error" answer EsperandoMeta builds itself; its `error` text is shown
    // when not blank, otherwise the general sentence.
    if (textoDe(resposta, "status") != u"escolher") {
        const QString erro = textoDe(resposta, "error").trimmed();
        avisar(erro.isEmpty() ? idioma::t(u"Não conectou; tente novamente"_s) : erro);
        co_return false;
    }
    largura::OpcoesDoPainel forma;
    forma.largura = 460;
    forma.altura = 640;
    const std::optional<QVariant> escolha = co_await largura::abrirPainel(
        ctx,
        [resposta](largura::Painel& painel) -> QWidget* {
            auto* w = new conectar_meta::EscolherPaginasMeta(resposta);
            QPointer<largura::Painel> p(&painel);
            QObject::connect(w, &conectar_meta::EscolherPaginasMeta::escolheu, w, [p](Json e) {
                if (p) p->fechar(QVariant(json::texto(e)));
            });
            QObject::connect(w, &conectar_meta::EscolherPaginasMeta::cancelado, w, [p] {
                if (p) p->fechar();
            });
            return w;
        },
        forma);
    const Json escolhas = daVariante(escolha);
    // A cancelled choice arrives here as a null Json, which is not an array, so nothing is sent to
    // the server.
    if (!ctx || !escolhas.is_array() || escolhas.empty()) co_return false;
    try {
        // The nullopt fills the query argument so that the longer deadline of 60 seconds can
        // follow it.
        const Json r = co_await MensagensApi::pedir(sessao, u"POST"_s, u"/meta/conectar"_s,
                                                    Json{{"state", json::js(state)}, {"escolhas", escolhas}},
                                                    std::nullopt, kPrazoDaConexaoMs);
        const Json* contas = json::campo(r, "contas");
        // A missing `contas` counts as zero accounts, but one of another type is a malformed
        // answer. The throw lands in the catch below and becomes a notice like a failed request.
        if (contas && !contas->is_array()) throw json::ErroDeFormato("contas não é uma lista");
        const qsizetype n = contas ? qsizetype(contas->size()) : 0;
        canais_mensagens::recarregarSemEsperar();
        avisar(n == 1 ? idioma::t(u"Conectada. As mensagens novas chegam em Mensagens."_s)
                      : idioma::t(u"Conectadas. As mensagens novas chegam em Mensagens."_s));
        co_return n > 0;
    } catch (...) {
        avisar(mensagens_api::textoDoErroDeMensagens(std::current_exception()));
        co_return false;
    }
}

// `contaId` is taken by value because the coroutine may outlive the caller's string. The id goes
// through `segmento` before it joins the path.
QCoro::Task<bool> ConectarMeta::desconectar(QWidget* contexto, QString contaId) {
    QPointer<QWidget> ctx(contexto);
    try {
        co_await MensagensApi::pedir(MensagensApi::capturarSessao(), u"DELETE"_s,
                                     u"/meta/conta/"_s + MensagensApi::segmento(contaId));
        canais_mensagens::recarregarSemEsperar();
        co_return true;
    } catch (...) {
        if (ctx)
            visual_mensagens::avisarMensagens(
                ctx, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
        co_return false;
    }
}

namespace conectar_meta {

// Applies the same address test as `_abrir`, but returns the parsed address; callers check for an
// empty QUrl.
QUrl fotoDaPagina(const Json& pagina) {
    const QUrl u(textoDe(pagina, "foto"), QUrl::StrictMode);
    if (!u.isValid() || u.scheme() != u"https" || u.host().isEmpty()) return {};
    return u;
}

// ---- The wait

EsperandoMeta::EsperandoMeta(SessaoDeMensagens sessao, QString state, QString codigo, QWidget* pai)
    : QWidget(pai), _sessao(std::move(sessao)), _state(std::move(state)) {
    setObjectName(u"meta-esperando"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Conectar Messenger e Instagram"_s), "tituloDeDialogo"));
    auto* linha = new QHBoxLayout;
    linha->setSpacing(tema::espaco::m);
    linha->addWidget(componentes::girador(18, 2), 0, Qt::AlignTop);
    _instrucao =
        componentes::rotulo(idioma::t(u"Entre no Facebook, escolha as Páginas e autorize. Depois, na "
                                      u"página do navegador, digite este código."_s));
    _instrucao->setObjectName(u"meta-instrucao"_s);
    _instrucao->setWordWrap(true);
    linha->addWidget(_instrucao, 1);
    coluna->addLayout(linha);
    // The code comes from the server, so it is cut like other server texts. It can be selected, to
    // be copied into the browser page.
    if (!codigo.isEmpty()) {
        QLabel* cod = componentes::textoSimples(curto(codigo), 30, c.naSuperficie, true);
        cod->setObjectName(u"meta-codigo"_s);
        QFont f = cod->font();
        f.setWeight(QFont::ExtraBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 8);
        cod->setFont(f);
        // Appended to the label's existing style sheet; replacing it would lose the style
        // `textoSimples` may have set.
        cod->setStyleSheet(cod->styleSheet() + u" letter-spacing: 8px; font-weight: 800;"_s);
        cod->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        cod->setAlignment(Qt::AlignHCenter);
        coluna->addWidget(cod);
    }
    coluna->addStretch(1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"meta-cancelar"_s);
    connect(cancelar, &QPushButton::clicked, this, [this] {
        // Stopping comes before the signal: a poll still under way then finds `_fim` set and
        // cannot emit `terminou` after `cancelado`.
        _parar();
        Q_EMIT cancelado();
    });
    botoes->addWidget(cancelar);
    coluna->addLayout(botoes);

    // The failure limit is measured from here, when the dialog is built, not from the first
    // failure.
    _inicioMs = relogio::agoraMs();
    _relogio = new relogio::Temporizador(this);
    _relogio->setRepetir(true);
    connect(_relogio, &relogio::Temporizador::disparou, this, [this] {
        // A poll still under way: this tick does nothing, so a slow server lowers the rate.
        if (_ocupado || _fim) return;
        // Nothing awaits this poll. `_consultar` catches the request's failure itself and reports
        // it through `terminou` or by letting the next tick try again.
        assincrono::soltar(_consultar(), u"[mensagens] "_s);
    });
    _relogio->iniciar(ConectarMeta::intervalo);
}

// `_fim` is never cleared, so one widget serves one attempt. The flag is needed besides stopping
// the timer because a request already sent still resumes its coroutine.
void EsperandoMeta::_parar() {
    _fim = true;
    _relogio->parar();
}

QCoro::Task<> EsperandoMeta::_consultar() {
    // The widget can be destroyed while the request is pending. After the co_await, members are
    // reached only through `eu`, once it has been tested.
    QPointer<EsperandoMeta> eu(this);
    _ocupado = true;
    Json r;
    std::exception_ptr falha;
    try {
        r = co_await MensagensApi::pedir(_sessao, u"GET"_s, u"/meta/estado"_s, std::nullopt,
                                         MensagensApi::Consulta{{u"state"_s, _state}},
                                         MensagensApi::kPrazoPadraoMs);
    } catch (...) {
        // The failure is kept instead of handled here, so that success and failure both pass the
        // same test of the widget below before touching it.
        falha = std::current_exception();
    }
    // A poll that ends after the dialog closed changes nothing.
    if (!eu || eu->_fim) co_return;
    // Cleared before the branches, since several of them return early; if it stayed true, every
    // later tick would be skipped.
    eu->_ocupado = false;
    if (falha) {
        const QString texto = mensagens_api::textoDoErroDeMensagens(falha);
        // Looked at only when a poll fails: a failure 600,000 ms in is ignored and polling goes
        // on, one at 900,001 ms ends the wait. "expirou" ends it at once and is matched in the
        // message's wording, case included, so rewording that message changes this behaviour.
        if (relogio::agoraMs() - eu->_inicioMs > ConectarMeta::kLimiteDasFalhasMs ||
            texto.contains(u"expirou"_s)) {
            eu->_parar();
            Q_EMIT eu->terminou(Json{{"status", "error"}, {"error", json::js(texto)}});
        }
        co_return;
    }
    const QString status = textoDe(r, "status");
    if (status == u"pending") co_return;
    if (status == u"confirmar") {
        // The server may repeat "confirmar" on each poll; the instruction is replaced only the
        // first time, and polling continues.
        if (!eu->_confirmar) {
            eu->_confirmar = true;
            eu->_instrucao->setText(
                idioma::t(u"Falta um passo: digite este código na página que abriu no navegador."_s));
        }
        co_return;
    }
    // Every other status is final, even a missing one, which reads as empty. Judging it is left to
    // ConectarMeta::conectar.
    eu->_parar();
    Q_EMIT eu->terminou(r);
}

// ---- The choice

EstadoDaEscolhaMeta::EstadoDaEscolhaMeta(const Json& resposta) {
    // A missing or non-array `paginas` leaves the list empty, and entries that are not objects are
    // dropped, so the other methods can rely on objects.
    const Json* paginas = json::campo(resposta, "paginas");
    if (paginas && paginas->is_array())
        for (const Json& p : *paginas)
            if (p.is_object()) _paginas << p;
}

// Only an explicit false in `pode_responder` blocks a page; when the field is absent or not a
// boolean, the page stays open to choice unless `casa` is true.
bool EstadoDaEscolhaMeta::bloqueada(const Json& pagina) {
    const Json* responder = json::campo(pagina, "pode_responder");
    return registros_mensagens::verdade(pagina, "casa") ||
           (responder && responder->is_boolean() && !responder->get<bool>());
}

// With "ja": ["messenger"], messenger is connected and instagram is not. Entries that are not
// strings are skipped.
bool EstadoDaEscolhaMeta::jaConectada(const Json& pagina, const QString& canal) {
    const Json* ja = json::campo(pagina, "ja");
    if (!ja || !ja->is_array()) return false;
    for (const Json& c : *ja)
        if (c.is_string() && json::qs(c) == canal) return true;
    return false;
}

bool EstadoDaEscolhaMeta::opcao(const Json& pagina, const QString& canal) const {
    if (jaConectada(pagina, canal)) return true;
    const QString id = textoDe(pagina, "page_id");
    for (const auto& [pagina_, canais] : _escolhidas)
        if (pagina_ == id) return canais.contains(canal);
    return false;
}

// A connected channel shows as ticked but fixed, while the page's other channel can still be
// chosen. A blocked page has both fixed.
bool EstadoDaEscolhaMeta::mutavel(const Json& pagina, const QString& canal) const {
    if (jaConectada(pagina, canal) || bloqueada(pagina)) return false;
    // Instagram only where the page has a professional account linked.
    return canal != u"instagram" || !textoDe(pagina, "ig_id").isEmpty();
}

void EstadoDaEscolhaMeta::marcar(const Json& pagina, const QString& canal, bool sim) {
    // Keeps `_escolhidas` free of connected and blocked channels, whatever the caller passes;
    // `escolhas` relies on this and does not test again.
    if (!mutavel(pagina, canal)) return;
    const QString id = textoDe(pagina, "page_id");
    for (auto& [pagina_, canais] : _escolhidas)
        if (pagina_ == id) {
            // Unticking the last channel leaves the page with an empty set, which keeps its place.
            // Tick A, tick B, untick A and tick A again: the order is still A, B.
            if (sim)
                canais.insert(canal);
            else
                canais.remove(canal);
            return;
        }
    if (sim) _escolhidas.append({id, QSet<QString>{canal}});
}

// Ticking only messenger on page "7" gives one entry with messenger true and instagram false.
// False means not newly chosen: a channel already connected is also sent as false.
Json EstadoDaEscolhaMeta::escolhas() const {
    Json r = Json::array();
    for (const auto& [pagina, canais] : _escolhidas)
        if (!canais.isEmpty())
            r.push_back(Json{{"page_id", json::js(pagina)},
                             {"messenger", canais.contains(u"messenger"_s)},
                             {"instagram", canais.contains(u"instagram"_s)}});
    return r;
}

EscolherPaginasMeta::EscolherPaginasMeta(const Json& resposta, QWidget* pai)
    : QWidget(pai), _estado(resposta) {
    setObjectName(u"meta-escolher-paginas"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* externa = new QVBoxLayout(this);
    externa->setContentsMargins(0, 0, 0, 0);
    externa->setSpacing(0);
    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* miolo = new QWidget;
    auto* coluna = new QVBoxLayout(miolo);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::p);
    coluna->setSpacing(tema::espaco::m);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Escolha as Páginas"_s), "tituloDeDialogo"));
    if (_estado.paginas().isEmpty()) {
        QLabel* nada =
            componentes::rotulo(idioma::t(u"A Meta não mostrou nenhuma Página. Confira se você administra "
                                          u"uma Página do Facebook e se marcou ela na autorização."_s));
        nada->setObjectName(u"meta-sem-paginas"_s);
        nada->setWordWrap(true);
        coluna->addWidget(nada);
    } else {
        QLabel* nota = componentes::rotulo(idioma::t(u"As mensagens chegam na caixa Mensagens do Lumora."_s),
                                           "secundario");
        nota->setWordWrap(true);
        coluna->addWidget(nota);
    }
    for (const Json& pagina : _estado.paginas()) {
        const QString id = textoDe(pagina, "page_id");
        auto* cartao = new QFrame;
        cartao->setObjectName(u"meta-pagina-"_s + id);
        cartao->setProperty("papel", u"cartao"_s);
        auto* v = new QVBoxLayout(cartao);
        v->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
        v->setSpacing(tema::espaco::xs);
        auto* cabeca = new QHBoxLayout;
        cabeca->setSpacing(tema::espaco::m);
        cabeca->addWidget(new MarcaDaPagina);
        QLabel* nome = componentes::textoSimples(curto(textoDe(pagina, "nome")), tema::Papel::tituloDeLista,
                                                 c.naSuperficie, true);
        nome->setWordWrap(true);
        cabeca->addWidget(nome, 1);
        v->addLayout(cabeca);
        QString alerta;
        // `bloqueada` is also true for a `casa` page, so this case must come first or its own
        // message would never show.
        if (registros_mensagens::verdade(pagina, "casa"))
            alerta = idioma::t(u"Página oficial da Talvex: não entra na caixa do Lumora."_s);
        else if (EstadoDaEscolhaMeta::bloqueada(pagina))
            alerta = idioma::t(u"Você não tem permissão para responder mensagens desta Página."_s);
        if (!alerta.isEmpty()) {
            QLabel* a = componentes::textoSimples(alerta, tema::Papel::subtituloDeLista, c.erro);
            a->setObjectName(u"meta-alerta-"_s + id);
            a->setWordWrap(true);
            v->addWidget(a);
        }
        // Captures by reference because it is called only within this turn of the loop. The
        // toggled handler inside outlives the loop, so it copies `pagina` and `canal`.
        const auto linha = [&](const QString& canal, const QString& titulo) {
            auto* caixa = new QCheckBox(componentes::textoDeBotao(titulo));
            caixa->setObjectName(u"meta-escolha-"_s + canal + u'-' + id);
            // Set before toggled is connected: the handler calls `_atualizar`, which uses
            // `_conectar`, still null while the cards are being built.
            caixa->setChecked(_estado.opcao(pagina, canal));
            caixa->setEnabled(_estado.mutavel(pagina, canal));
            v->addWidget(caixa);
            if (EstadoDaEscolhaMeta::jaConectada(pagina, canal)) {
                QLabel* ja = componentes::textoSimples(idioma::t(u"Já conectada"_s),
                                                       tema::Papel::subtituloDeLista, c.naSuperficieVariante);
                ja->setContentsMargins(26, 0, 0, 0);
                v->addWidget(ja);
            }
            connect(caixa, &QCheckBox::toggled, this, [this, pagina, canal](bool sim) {
                _estado.marcar(pagina, canal, sim);
                _atualizar();
            });
        };
        linha(u"messenger"_s, u"Messenger"_s);
        if (!textoDe(pagina, "ig_id").isEmpty()) {
            linha(u"instagram"_s, u"Instagram @"_s + curto(textoDe(pagina, "ig_usuario")));
        } else {
            QLabel* sem =
                componentes::textoSimples(idioma::t(u"Sem conta profissional do Instagram ligada a esta "
                                                    u"Página."_s),
                                          tema::Papel::subtituloDeLista, c.naSuperficieVariante);
            sem->setWordWrap(true);
            v->addWidget(sem);
        }
        coluna->addWidget(cartao);
    }
    coluna->addStretch(1);
    rolagem->setWidget(miolo);
    // The buttons go into the outer layout, below the scroll area, so they stay in view however
    // many pages there are.
    externa->addWidget(rolagem, 1);
    auto* botoes = new QHBoxLayout;
    botoes->setContentsMargins(tema::espaco::gg, tema::espaco::p, tema::espaco::gg, tema::espaco::g);
    botoes->addStretch(1);
    QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"meta-cancelar"_s);
    connect(cancelar, &QPushButton::clicked, this, [this] { Q_EMIT cancelado(); });
    QPushButton* conectar = componentes::botao(idioma::t(u"Conectar"_s), "preenchido");
    conectar->setObjectName(u"meta-conectar-escolhidas"_s);
    connect(conectar, &QPushButton::clicked, this, [this] {
        // The choices are read at the click, and an empty list is not emitted, since `conectar`
        // would take it as the end of the run.
        const Json e = _estado.escolhas();
        if (!e.empty()) Q_EMIT escolheu(e);
    });
    _conectar = conectar;
    botoes->addWidget(cancelar);
    botoes->addWidget(conectar);
    externa->addLayout(botoes);
    // Gives the button its first state: nothing has been ticked by the person yet, so it starts
    // disabled.
    _atualizar();
}

void EscolherPaginasMeta::_atualizar() {
    // Ticks of channels already connected do not enable the button, because `escolhas` does not
    // count them.
    _conectar->setEnabled(!_estado.escolhas().empty());
}

} // namespace conectar_meta
