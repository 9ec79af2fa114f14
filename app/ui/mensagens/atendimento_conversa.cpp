/*
 * Runs the customer-service header of one conversation, the dropdown panel it opens and the
 * actions started from both. _iniciar binds the port and loads it; _reconstruir then redraws the
 * header from the port's snapshot and emits revisaoMudou, on which an open dropdown rebuilds its
 * content through construirPainel. Choices that change the service end in _agir, which admits one
 * operation at a time through _ocupado, reloads the port and redraws. Coroutines take copies of
 * the port and of a weak reference to _vivo before they wait, and compare them afterwards before
 * touching the conversation.
 */
#include "ui/mensagens/atendimento_conversa.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/texto/atendimento_textos.h"
#include "core/texto/idioma.h"
#include "mensagens/atendente/atendimento_cliente.h"
#include "mensagens/atendente/atendimento_modelos.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/atendimento_consentimento.h"
#include "ui/mensagens/atendimento_vistas.h"
#include "ui/mensagens/aviso_mensagens.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString a(const QString& pt) {
    return atendimento_textos::textoAtendimento(pt, Idioma::codigo());
}

// A missing key gives an empty text, so callers treat missing and empty alike. Ids are compared in
// this text form.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// A missing key gives an empty list, so callers can loop over it, or hand it to a menu, without a
// check.
QList<Json> listaDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v ? atendimento_modelos::mapas(*v) : QList<Json>();
}

// Anything but an array counts as an empty list.
QStringList textosDe(const Json& objeto, const char* chave) {
    QStringList r;
    if (const Json* v = json::campo(objeto, chave); v && v->is_array())
        for (const Json& e : *v)
            r << json::formaDeTexto(e);
    return r;
}

// Qt's buttons and menus take a single & as a shortcut marker: "P&D" would show as "PD" with D as
// the shortcut, and as "P&&D" it shows as written.
QString semE(QString t) {
    return t.replace(u'&', u"&&"_s);
}

// The name a snapshot item shows: its "nome", else its "name".
QString nomeDe(const Json& item) {
    const QString nome = textoDe(item, "nome");
    return nome.isEmpty() ? textoDe(item, "name") : nome;
}

// The theme's colour is written into the icon and the style sheet here, so a button already built
// keeps its colours until the panel is rebuilt. An empty icon name gives a button with text alone.
QPushButton* botaoDeTexto(const QString& texto, const QString& icone, const QString& nome) {
    auto* b = new QPushButton(semE(texto));
    b->setObjectName(nome);
    if (!icone.isEmpty()) {
        b->setIcon(recursos::iconeDaInterface(icone, tema::atual().cores().primaria));
        b->setIconSize(QSize(16, 16));
    }
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setStyleSheet(
        u"QPushButton{color:%1;padding:4px 8px;}"_s.arg(tema::css(tema::atual().cores().primaria)));
    return b;
}

// Deleting a layout item does not delete its widget, so the widget is handed to tirarDaTela first.
// Only widgets placed directly in the layout are reached; a nested layout's widgets would stay
// behind.
void limpar(QLayout* l) {
    while (QLayoutItem* item = l->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
}

// The rows of a small confirmation or picker panel: a title, the body, then the buttons.
QWidget* corpoDoPainel(const QString& titulo, QWidget* corpo, QList<QPushButton*> botoes) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(12);
    if (!titulo.isEmpty()) {
        QLabel* t = componentes::textoSimples(titulo, tema::Papel::tituloDeLista,
                                              tema::atual().cores().naSuperficie, true);
        t->setObjectName(u"atendimento-dialogo-titulo"_s);
        t->setWordWrap(true);
        col->addWidget(t);
    }
    // The body takes the spare height, which keeps the buttons at the bottom.
    if (corpo) col->addWidget(corpo, 1);
    auto* linha = new QHBoxLayout;
    linha->addStretch(1);
    for (QPushButton* b : botoes)
        linha->addWidget(b);
    col->addLayout(linha);
    return w;
}

} // namespace

void TextoDoCompositor::definir(const QString& texto) {
    // An unchanged text emits nothing. This ends the round when a listener of mudou writes the
    // same text back, and spares a redraw of the header.
    if (texto == _texto) return;
    _texto = texto;
    Q_EMIT mudou();
}

void TextoDoCompositor::definirDoEditor(const QString& texto) {
    definir(texto);
}

AtendimentoDaConversa::AtendimentoDaConversa(Parametros parametros, QWidget* pai)
    : QWidget(pai), _p(std::move(parametros)) {
    setObjectName(u"atendimento-da-conversa"_s);
    _linha = new QHBoxLayout(this);
    _linha->setContentsMargins(0, 0, 0, 0);
    _linha->setSpacing(6);
    // Each tick starts a plain reload without waiting for it, since a slot cannot suspend.
    _recarga.setRepetir(true);
    connect(&_recarga, &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(_recarregar(), u"[atendimento] recarga: "_s); });
    _iniciar();
    _ligarCampo();
}

// Coroutines may still be suspended here. Resetting _vivo makes their weak references expire, and
// that is the first thing they test on waking, because by then the members, _descartado included,
// can no longer be read.
AtendimentoDaConversa::~AtendimentoDaConversa() {
    _descartado = true;
    _vivo.reset();
    disconnect(_ouvinteCampo);
    _soltarPorta();
    _recarga.parar();
}

void AtendimentoDaConversa::_iniciar() {
    // Checked before anything is stored or connected, so a port of another account or contact
    // never becomes _porta. The caller gets an exception.
    PortaAtendimentoConversa* porta = _p.porta;
    if (!porta || porta->conta() != _p.conta || porta->contato() != _p.contato)
        throw ErroDeArgumento(u"porta_de_outra_conversa"_s);
    _porta = porta;
    _ouvintePorta = connect(porta, &PortaAtendimentoConversa::mudou, this, [this] { _reconstruir(); });
    // Draws what the port already holds, without waiting for the load started next.
    _reconstruir();
    // The conversation is opened once, when the panel starts on it; the periodic reload only
    // reads, so merely keeping a conversation on screen changes no service data.
    assincrono::soltar(_recarregar(true), u"[atendimento] abrir: "_s);
    _recarga.iniciar(kRecargaMs);
}

void AtendimentoDaConversa::_soltarPorta() {
    // With _porta null, atual() turns false, and a coroutine waiting on the old port finds that
    // its copy differs and stops.
    disconnect(_ouvintePorta);
    _porta = nullptr;
}

void AtendimentoDaConversa::_ligarCampo() {
    // The old connection goes first so that binding again leaves one listener. Text changes lead
    // to revisaoMudou because the suggestions of atalhosDoCampo depend on what is typed. A null
    // field leaves nothing connected.
    disconnect(_ouvinteCampo);
    if (_p.campo)
        _ouvinteCampo = connect(_p.campo, &TextoDoCompositor::mudou, this, [this] { _reconstruir(); });
}

// Takes new parameters for the same panel. The comparisons must come before the move, which
// overwrites the old values; a change of account, contact or port restarts the panel, and a lesser
// change just redraws it.
void AtendimentoDaConversa::atualizar(Parametros novos) {
    // Applies to the step from note to reply alone: mentions belong to a note, so they are dropped
    // through the new parameters' callback.
    if (_p.nota && !novos.nota && novos.aoLimparMencoes) novos.aoLimparMencoes();
    const bool campoMudou = novos.campo != _p.campo;
    const bool reiniciar = novos.conta != _p.conta || novos.contato != _p.contato || novos.porta != _p.porta;
    // The same values drawn again would repaint the header for nothing.
    const bool mesmos = !campoMudou && novos.nota == _p.nota && novos.podeResponder == _p.podeResponder;
    _p = std::move(novos);
    if (campoMudou) _ligarCampo();
    if (reiniciar) {
        _recarga.parar();
        _soltarPorta();
        // People and retry keys belong to the conversation being left. If a failed "resposta:7"
        // were kept, sending reply 7 in the next conversation would reuse the old attempt's key.
        _pessoas.clear();
        _pendentes.clear();
        _iniciar();
    } else if (!mesmos) {
        _reconstruir();
    }
    _subirRevisaoDepois();
}

void AtendimentoDaConversa::_subirRevisaoDepois() {
    // Waits for the event loop, so listeners run after the caller has finished its own update.
    // With this object as the context, the call is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (_descartado) return;
        ++_revisao;
        Q_EMIT revisaoMudou();
    });
}

bool AtendimentoDaConversa::atual() const {
    return !_descartado && _porta && _porta->atual();
}

// Takes the prefixed form used by enviarRecurso, such as "resposta:7" or "macro:7". A key is there
// from the first confirmed attempt until one succeeds.
std::optional<QString> AtendimentoDaConversa::chavePendente(const QString& chave) const {
    const auto it = _pendentes.constFind(chave);
    if (it == _pendentes.cend()) return std::nullopt;
    return it->chave;
}

// Finds this contact's entry among the snapshot's conversations. None comes back when the port is
// not current, has no snapshot yet or does not list the contact; callers then leave out the
// controls that need a record.
std::optional<Json> AtendimentoDaConversa::_registro() const {
    if (!atual()) return std::nullopt;
    const std::optional<Json> r = _porta->retrato();
    if (!r) return std::nullopt;
    for (const Json& c : listaDe(*r, "conversas"))
        if (textoDe(c, "id") == _p.contato) return c;
    return std::nullopt;
}

// Tells whether there are canned replies or macros at all, whatever the field holds;
// atalhosDoCampo is the one that looks at the typed text.
bool AtendimentoDaConversa::temAtalhos() const {
    if (!atual()) return false;
    const std::optional<Json> r = _porta->retrato();
    return r && (!listaDe(*r, "respostas").isEmpty() || !listaDe(*r, "macros").isEmpty());
}

// A menu can still be open when the port is replaced or an action starts. The port it was built
// for is therefore compared with the present one before its choice is carried out.
bool AtendimentoDaConversa::_escolhaValida(const QPointer<PortaAtendimentoConversa>& daVez) const {
    return !_descartado && daVez && _porta == daVez && daVez->atual() && !_ocupado;
}

void AtendimentoDaConversa::_avisar(const QString& texto) {
    visual_mensagens::avisarMensagens(this, texto);
}

// ---- the header ----

void AtendimentoDaConversa::_reconstruir() {
    if (_descartado) return;
    // The buttons are made anew on each call and their label and enabled state are fixed at that
    // moment. Whoever changes _ocupado, the port or the parameters has to call this again for the
    // header to follow.
    limpar(_linha);
    const bool mostra = atual() && _porta->retrato() && _p.podeResponder;
    if (mostra) {
        if (const std::optional<Json> registro = _registro()) {
            // Any state other than "resolvida", a snoozed one included, offers "Resolver" and
            // sends "resolvida"; a resolved one offers "Reabrir" and sends "aberta".
            const bool resolvida = textoDe(*registro, "estado") == u"resolvida";
            QToolButton* b = componentes::botaoDeIcone(resolvida ? u"atualizar"_s : u"check"_s,
                                                       a(resolvida ? u"Reabrir"_s : u"Resolver"_s), this);
            b->setObjectName(u"mensagens-resolver"_s);
            b->setFixedSize(36, 36);
            b->setEnabled(!_ocupado);
            const QString novo = resolvida ? u"aberta"_s : u"resolvida"_s;
            connect(b, &QToolButton::clicked, this, [this, novo] {
                _agirSoltando([novo](PortaAtendimentoConversa* p) { return p->estado(novo, 0); });
            });
            _linha->addWidget(b);
        }
        // Needs no record, so the panel can be opened even when the snapshot does not list the
        // contact.
        QToolButton* mais = componentes::botaoDeIcone(u"ajustes"_s, idioma::t(u"Atendimento"_s), this);
        mais->setObjectName(u"mensagens-atendimento-mais"_s);
        mais->setFixedSize(36, 36);
        mais->setEnabled(!_ocupado);
        connect(mais, &QToolButton::clicked, this,
                [this, mais] { assincrono::soltar(abrirPainel(mais), u"[atendimento] painel: "_s); });
        _linha->addWidget(mais);
    }
    setVisible(mostra);
    // Announced even when the header ends up hidden, because an open dropdown relies on it to
    // empty itself.
    ++_revisao;
    Q_EMIT revisaoMudou();
}

// ---- loading and actions ----

QCoro::Task<> AtendimentoDaConversa::_recarregar(bool primeira) {
    // Copies taken before the wait: afterwards _porta may belong to another conversation, or this
    // object may be gone.
    QPointer<PortaAtendimentoConversa> p = _porta;
    std::weak_ptr<bool> vivo = _vivo;
    if (!p) co_return;
    try {
        if (primeira)
            co_await p->abrir();
        else
            co_await p->carregar();
    } catch (...) {
        // A failed reload is silent: the panel keeps what it shows while the port holds.
        co_return;
    }
    // The expired test has to stay first, since the members after it exist only while the object
    // does. The comparison with p discards an answer that arrives after the panel moved to another
    // port.
    if (vivo.expired() || _descartado || _porta != p || !p || !p->atual()) co_return;
    _pessoas = p->pessoas();
    _reconstruir();
}

QCoro::Task<> AtendimentoDaConversa::_agir(Operacao operacao, std::function<void()> depois) {
    // A second action is refused while one runs, not queued. There is no suspension between this
    // test and the flag set below, so two quick clicks cannot both get through.
    if (_descartado || _ocupado || !atual()) co_return;
    QPointer<PortaAtendimentoConversa> p = _porta;
    std::weak_ptr<bool> vivo = _vivo;
    // Reads members, so vivo is tested before them. It captures by reference the locals of this
    // coroutine, which live as long as its frame.
    const auto mesma = [&] { return !vivo.expired() && !_descartado && _porta == p && p && p->atual(); };
    _ocupado = true;
    _reconstruir();
    std::exception_ptr falha;
    try {
        co_await operacao(p.data());
        if (mesma()) {
            // The reload is part of the action: if it fails, the failure is reported and depois
            // does not run, even though the operation itself went through. For enviarRecurso this
            // keeps the retry key in place.
            co_await p->carregar();
            if (mesma() && depois) depois();
        }
    } catch (...) {
        // Kept for later so that the object is known to be alive before the notice is shown on it.
        falha = std::current_exception();
    }
    if (vivo.expired() || _descartado) co_return;
    // A failure on a port that is no longer current is dropped, as it would speak of a
    // conversation the person has left.
    if (falha && mesma()) _avisar(AtendimentoCliente::textoDoErro(falha, Idioma::codigo()));
    if (_porta == p) {
        _ocupado = false;
        _reconstruir();
    }
}

void AtendimentoDaConversa::_agirSoltando(Operacao operacao, std::function<void()> depois) {
    assincrono::soltar(_agir(std::move(operacao), std::move(depois)), u"[atendimento] ação: "_s);
}

// ---- the panel ----

QCoro::Task<> AtendimentoDaConversa::abrirPainel(QWidget* ancora) {
    if (!atual() || !_porta->retrato() || !ancora) co_return;
    // The dropdown's content can be rebuilt after this object or the port is gone, so it holds
    // guarded pointers and not this.
    QPointer<AtendimentoDaConversa> eu(this);
    QPointer<PortaAtendimentoConversa> p = _porta;
    co_await largura::abrirDropdown(
        ancora,
        [eu, p](largura::Dropdown& d) -> QWidget* {
            auto* caixa = new QWidget;
            caixa->setObjectName(u"atendimento-painel"_s);
            auto* col = new QVBoxLayout(caixa);
            col->setContentsMargins(0, 0, 0, 0);
            QPointer<largura::Dropdown> dd(&d);
            // Rebuilds the content from scratch on each signal. Once the owner is gone or has
            // another port, it stops after the clearing and the dropdown is left empty.
            const auto montar = [eu, p, caixa, col, dd] {
                limpar(col);
                if (eu && !eu->_descartado && eu->_porta == p && p && p->atual()) {
                    auto* rolagem = new QScrollArea;
                    rolagem->setFrameShape(QFrame::NoFrame);
                    rolagem->setWidgetResizable(true);
                    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                    rolagem->setStyleSheet(tema::atual().estiloDeRolagem());
                    QWidget* conteudo = eu->construirPainel();
                    rolagem->setWidget(conteudo);
                    // The controls wrap at the dropdown's width: its height is the one for that width.
                    const int alto = conteudo->heightForWidth(356);
                    // The 4 extra pixels are added before the cap: a content 300 high asks for
                    // 304, one 700 high for 448 and then scrolls. A widget with no height for its
                    // width answers zero or less, and its size hint is used.
                    rolagem->setMinimumHeight(
                        std::min(448, (alto > 0 ? alto : conteudo->sizeHint().height()) + 4));
                    col->addWidget(rolagem);
                }
                // Deferred so that the new content is laid out before the dropdown measures
                // itself. As the timer's context, a closed dropdown cancels the call.
                if (dd) QTimer::singleShot(0, dd, [dd] { dd->reposicionar(); });
            };
            if (eu) {
                // The container is the context of these connections, so they end with the
                // dropdown's content.
                QObject::connect(eu, &AtendimentoDaConversa::revisaoMudou, caixa, montar);
                // Qt clears guarded pointers before it emits destroyed, so montar finds eu null
                // here and just empties the panel.
                QObject::connect(eu, &QObject::destroyed, caixa, montar);
            }
            if (p) QObject::connect(p, &PortaAtendimentoConversa::mudou, caixa, montar);
            montar();
            return caixa;
        },
        360, 480);
}

QWidget* AtendimentoDaConversa::_menu(const QString& chave, const QString& titulo, const QString& icone,
                                      const QList<std::pair<QString, QString>>& entradas,
                                      std::function<void(QString)> escolher) {
    // No entries means no button; construirPainel skips the null.
    if (entradas.isEmpty()) return nullptr;
    auto* b = new QToolButton;
    b->setObjectName(u"atendimento-menu-"_s + chave);
    b->setIcon(recursos::iconeDaInterface(icone, tema::atual().cores().naSuperficieVariante));
    b->setIconSize(QSize(18, 18));
    b->setToolTip(componentes::dicaLiteral(titulo));
    b->setAccessibleName(titulo);
    b->setAutoRaise(true);
    b->setFixedSize(36, 36);
    b->setCursor(Qt::PointingHandCursor);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setEnabled(!_ocupado);
    auto* menu = new QMenu(b);
    menu->setObjectName(u"atendimento-menu-"_s + chave + u"-lista"_s);
    menu->setStyleSheet(tema::atual().estiloDeMenu());
    // An entry pairs the value passed to escolher with the label shown. The value travels in the
    // action's data, so labels may repeat or be translated freely.
    for (const auto& [valor, rotulo] : entradas) {
        QAction* acao = menu->addAction(semE(rotulo));
        acao->setData(valor);
    }
    b->setMenu(menu);
    // The port of the moment the menu is built, compared in _escolhaValida when an entry is
    // chosen.
    QPointer<PortaAtendimentoConversa> daVez = _porta;
    connect(menu, &QMenu::triggered, this, [this, daVez, escolher = std::move(escolher)](QAction* acao) {
        if (_escolhaValida(daVez)) escolher(acao->data().toString());
    });
    return b;
}

// Builds the panel's content for the present state and returns an empty widget, not null, when
// there is nothing to show. The summary comes first, then one wrapping row of controls: replies
// and macros need the snapshot alone, the rest need the conversation's record.
QWidget* AtendimentoDaConversa::construirPainel(QWidget* pai) {
    auto* w = new QWidget(pai);
    w->setObjectName(u"atendimento-painel-conteudo"_s);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(10);
    if (!atual() || !_p.podeResponder) return w;
    const std::optional<Json> retrato = _porta->retrato();
    if (!retrato) return w;
    const std::optional<Json> registro = _registro();
    const QList<Json> etiquetas = listaDe(*retrato, "etiquetas");
    if (registro)
        col->addWidget(atendimento_vistas::resumoAtendimento(*registro, etiquetas, Idioma::codigo()));

    auto* linha = new QWidget;
    auto* fluxo = new LayoutDeFluxo(6, 6, Qt::AlignLeft, linha);
    fluxo->setContentsMargins(0, 0, 0, 0);
    const auto por = [&](QWidget* peca) {
        if (peca) fluxo->addWidget(peca);
    };
    QPointer<PortaAtendimentoConversa> daVez = _porta;

    // While a note is being written the row offers just the mentions and returns early, so the
    // controls that write to the contact or change the conversation are absent.
    if (_p.nota) {
        QList<std::pair<QString, QString>> pessoas;
        for (const PessoaAtendimentoConversa& p : _pessoas)
            pessoas << std::pair{p.id, p.nome.isEmpty() ? p.id : p.nome};
        por(_menu(u"mencionar"_s, a(u"Mencionar pessoa"_s), u"arroba"_s, pessoas, [this](const QString& id) {
            // The person is looked up again by id because _pessoas may have been reloaded since
            // the menu was built; an id no longer there does nothing.
            for (const PessoaAtendimentoConversa& p : _pessoas) {
                if (p.id != id) continue;
                const QString mencao = u"@"_s + (p.nome.isEmpty() ? a(u"Agentes"_s) : p.nome);
                if (_p.aoMencionar) _p.aoMencionar(p.id, mencao);
                // The mention is appended with a space on either side as needed: "ver" and Ana
                // give "ver @Ana ", and an empty field gives "@Ana ".
                if (_p.campo) {
                    const QString antes = _p.campo->texto();
                    _p.campo->definir(antes + (antes.isEmpty() ? QString() : u" "_s) + mencao + u" "_s);
                }
                return;
            }
        }));
        col->addWidget(linha);
        col->addStretch(1);
        return w;
    }

    QList<std::pair<QString, QString>> respostas, macros;
    const QList<Json> listaRespostas = listaDe(*retrato, "respostas");
    const QList<Json> listaMacros = listaDe(*retrato, "macros");
    for (const Json& r : listaRespostas)
        respostas << std::pair{textoDe(r, "id"),
                               u"/"_s + textoDe(r, "atalho") + u" · "_s + textoDe(r, "nome")};
    for (const Json& m : listaMacros)
        macros << std::pair{textoDe(m, "id"), textoDe(m, "nome")};
    // Makes the handler for either menu. The list is captured by value because the handler runs
    // after this method has returned, and it keeps the chosen item the same as the one the menu
    // showed.
    const auto recurso = [this](const QList<Json>& lista, bool macro) {
        return [this, lista, macro](const QString& id) {
            for (const Json& item : lista)
                if (textoDe(item, "id") == id) {
                    assincrono::soltar(enviarRecurso(item, macro), u"[atendimento] envio: "_s);
                    return;
                }
        };
    };
    por(_menu(u"respostas"_s, a(u"Respostas prontas"_s), u"raio"_s, respostas,
              recurso(listaRespostas, false)));
    por(_menu(u"macros"_s, a(u"Aplicar macro"_s), u"brilhos"_s, macros, recurso(listaMacros, true)));

    if (registro) {
        // Offered just for WhatsApp accounts and when the snapshot holds a boolean true; a missing
        // value or one of another type hides the button.
        const Json* administra = json::campo(*retrato, "pode_administrar");
        if (_p.conta.startsWith(u"whatsapp:") && administra && administra->is_boolean() &&
            administra->get<bool>()) {
            QPushButton* b = botaoDeTexto(a(u"Consentimento para campanhas"_s), u"escudo"_s,
                                          u"atendimento-consentimento-abrir"_s);
            b->setEnabled(!_ocupado);
            connect(b, &QPushButton::clicked, this,
                    [this] { assincrono::soltar(_consentimento(), u"[atendimento] consentimento: "_s); });
            por(b);
        }
        QList<std::pair<QString, QString>> prioridades;
        // The untranslated word is what the port receives; the translation is the label.
        for (const QString& v : {u"baixa"_s, u"normal"_s, u"alta"_s, u"urgente"_s})
            prioridades << std::pair{v, a(v)};
        por(_menu(u"prioridade"_s, a(u"Prioridade"_s), u"seta_cima"_s, prioridades, [this](const QString& v) {
            _agirSoltando([v](PortaAtendimentoConversa* p) { return p->prioridade(v); });
        }));
        // A snapshot without "config" gives an empty map, so the team menu is left out.
        const Json config = retrato->value("config", Json::object());
        QList<std::pair<QString, QString>> equipes;
        for (const Json& e : listaDe(config, "equipes"))
            equipes << std::pair{textoDe(e, "id"), textoDe(e, "nome")};
        por(_menu(u"equipe"_s, a(u"Equipe"_s), u"grupos"_s, equipes, [this](const QString& id) {
            _agirSoltando([id](PortaAtendimentoConversa* p) { return p->equipe(id); });
        }));
        const QStringList doRegistro = textosDe(*registro, "etiquetas");
        QList<std::pair<QString, QString>> rotulos;
        for (const Json& e : etiquetas) {
            const QString id = textoDe(e, "id");
            rotulos << std::pair{id, (doRegistro.contains(id) ? u"✓ "_s : QString()) + textoDe(e, "nome")};
        }
        por(_menu(u"etiquetas"_s, a(u"Etiquetas"_s), u"listaMarcada"_s, rotulos,
                  [this, doRegistro](const QString& id) {
                      // The port takes the complete new list, not the difference. With tags 3 and
                      // 5 on the record, choosing 5 sends 3 alone, and choosing 8 sends 3, 5 and
                      // 8.
                      QStringList nova = doRegistro;
                      if (nova.contains(id))
                          nova.removeAll(id);
                      else
                          nova << id;
                      _agirSoltando([nova](PortaAtendimentoConversa* p) { return p->etiquetas(nova); });
                  }));
        // Sends a state with no instant: the 0 stands where adiar passes the moment at which a
        // snooze ends.
        const auto estadoBotao = [this](const QString& texto, const QString& icone, const QString& nome,
                                        const QString& estado) {
            QPushButton* b = botaoDeTexto(texto, icone, nome);
            b->setEnabled(!_ocupado);
            connect(b, &QPushButton::clicked, this, [this, estado] {
                _agirSoltando([estado](PortaAtendimentoConversa* p) { return p->estado(estado, 0); });
            });
            return b;
        };
        if (textoDe(*registro, "estado") == u"resolvida") {
            por(estadoBotao(a(u"Reabrir"_s), QString(), u"atendimento-reabrir"_s, u"aberta"_s));
            // The channel is the part of the account before the first colon, "whatsapp" in
            // "whatsapp:10". The rating request appears just for the channels the configuration
            // lists.
            const QString canal = _p.conta.section(u':', 0, 0);
            if (textosDe(config, "csat_canais").contains(canal)) {
                QPushButton* b =
                    botaoDeTexto(a(u"Pedir avaliação"_s), QString(), u"atendimento-pedir-avaliacao"_s);
                b->setEnabled(!_ocupado);
                connect(b, &QPushButton::clicked, this, [this] {
                    _agirSoltando([](PortaAtendimentoConversa* p) { return p->pedirAvaliacao(); });
                });
                por(b);
            }
        } else {
            // The first item of each pair is what adiar branches on, so the two must change
            // together; a value unknown there is ignored.
            const QList<std::pair<QString, QString>> adiamentos{
                {u"mensagem"_s, a(u"Até a próxima mensagem"_s)},
                {u"hora"_s, a(u"Em uma hora"_s)},
                {u"amanha"_s, a(u"Amanhã"_s)},
                {u"data"_s, a(u"Escolher data e hora"_s)}};
            por(_menu(u"adiar"_s, a(u"Adiar"_s), u"relogio"_s, adiamentos, [this](const QString& v) {
                assincrono::soltar(adiar(v), u"[atendimento] adiar: "_s);
            }));
            const Json* adiada = json::campo(*registro, "adiada");
            // Reactivating a snoozed conversation sends the same "aberta" that reopening does.
            if (adiada && adiada->is_boolean() && adiada->get<bool>())
                por(estadoBotao(a(u"Reativar"_s), QString(), u"atendimento-reativar"_s, u"aberta"_s));
            por(estadoBotao(a(u"Resolver"_s), u"check"_s, u"atendimento-resolver"_s, u"resolvida"_s));
        }
    }
    if (_ocupado) {
        auto* girando = new QProgressBar;
        girando->setObjectName(u"atendimento-ocupado"_s);
        // A range of 0 to 0 makes Qt show a bar of unknown length that keeps moving.
        girando->setRange(0, 0);
        girando->setTextVisible(false);
        girando->setFixedSize(16, 16);
        por(girando);
    }
    col->addWidget(linha);
    col->addStretch(1);
    return w;
}

QWidget* AtendimentoDaConversa::atalhosDoCampo(QWidget* pai) {
    // Null tells the caller there is nothing to suggest. A note gets no suggestions because canned
    // replies go to the contact, and a busy panel could not carry one out.
    if (!atual() || _p.nota || _ocupado) return nullptr;
    const std::optional<Json> r = _porta->retrato();
    if (!r) return nullptr;
    QList<Json> atalhos;
    // A snapshot that cannot be read as a RetratoAtendimento gives no suggestions, and the
    // exception does not reach the caller.
    try {
        atalhos = RetratoAtendimento(*r).atalhos(_p.campo ? _p.campo->texto() : QString());
    } catch (...) {
        return nullptr;
    }
    if (atalhos.isEmpty()) return nullptr;
    QPointer<AtendimentoDaConversa> eu(this);
    // The row belongs to pai and may outlive this object, so its callback holds a guarded pointer.
    return atendimento_vistas::atalhosAtendimento(
        atalhos,
        [eu](const Json& resposta) {
            if (eu) assincrono::soltar(eu->enviarRecurso(resposta, false), u"[atendimento] atalho: "_s);
        },
        Idioma::codigo(), pai);
}

// ---- canned replies and macros ----

QString AtendimentoDaConversa::descricaoDaAcao(const Json& acao) const {
    // Describes one step of a macro for the confirmation. In Portuguese, a step "etiquetar" on tag
    // 3 named VIP reads "Etiquetar · VIP", or "Etiquetar" alone if the id is not found. Types
    // other than the three tested read as "Resolver".
    const QString tipo = textoDe(acao, "tipo");
    const QString palavra = a(tipo == u"etiquetar"   ? u"Etiquetar"_s
                              : tipo == u"atribuir"  ? u"Atribuir"_s
                              : tipo == u"responder" ? u"Responder"_s
                                                     : u"Resolver"_s);
    // The target's id is the first of the three keys that is not empty.
    QString ref = textoDe(acao, "etiqueta");
    if (ref.isEmpty()) ref = textoDe(acao, "resposta");
    if (ref.isEmpty()) ref = textoDe(acao, "agente");
    QString nome;
    const std::optional<Json> r = _porta ? _porta->retrato() : std::nullopt;
    // People come from the list kept at the last reload; tags and replies come from the port's
    // snapshot.
    if (tipo == u"atribuir") {
        for (const PessoaAtendimentoConversa& p : _pessoas)
            if (p.id == ref) nome = p.nome;
    } else if (r && (tipo == u"etiquetar" || tipo == u"responder")) {
        for (const Json& item : listaDe(*r, tipo == u"etiquetar" ? "etiquetas" : "respostas"))
            if (textoDe(item, "id") == ref) nome = nomeDe(item);
    }
    return nome.isEmpty() ? palavra : palavra + u" · "_s + nome;
}

// Asks for confirmation, then sends a canned reply or applies a macro under a key that survives
// failed attempts. The item comes by value because the coroutine uses it again after the dialog
// has closed.
QCoro::Task<> AtendimentoDaConversa::enviarRecurso(Json item, bool macro) {
    QPointer<PortaAtendimentoConversa> p = _porta;
    if (!p) co_return;
    std::weak_ptr<bool> vivo = _vivo;
    QPointer<AtendimentoDaConversa> eu(this);
    QString corpo;
    // A macro is shown as one line per step; a reply as its text, the number of attachments and a
    // warning that they go to the contact.
    if (macro) {
        QStringList linhas;
        for (const Json& acao : listaDe(item, "acoes"))
            linhas << descricaoDaAcao(acao);
        corpo = linhas.join(u'\n');
    } else {
        const Json* anexos = json::campo(item, "anexos");
        corpo = textoDe(item, "texto") + u'\n' + a(u"Anexos cadastrados"_s) + u": "_s +
                QString::number(anexos && anexos->is_array() ? anexos->size() : 0) + u'\n' +
                a(u"A resposta e os anexos serão enviados ao contato."_s);
    }
    const QString titulo = a(macro ? u"Aplicar esta sequência?"_s : u"Enviar resposta pronta?"_s);
    const std::optional<QVariant> resposta = co_await largura::abrirPainel(
        this,
        [p, titulo, corpo](largura::Painel& painel) -> QWidget* {
            auto* caixa = new QWidget;
            caixa->setObjectName(u"atendimento-dialogo"_s);
            auto* col = new QVBoxLayout(caixa);
            col->setContentsMargins(0, 0, 0, 0);
            QPointer<largura::Painel> pp(&painel);
            // Runs again on each change of the port. Once that is not current, the notice replaces
            // the buttons and there is nothing left to confirm.
            const auto montar = [p, titulo, corpo, col, pp] {
                limpar(col);
                if (!p || !p->atual()) {
                    QLabel* mudou = componentes::rotuloDeTexto(a(u"A conta mudou. Abra novamente."_s));
                    mudou->setObjectName(u"atendimento-dialogo-conta-mudou"_s);
                    mudou->setWordWrap(true);
                    mudou->setContentsMargins(20, 20, 20, 20);
                    col->addWidget(mudou);
                    return;
                }
                auto* texto = new QPlainTextEdit;
                texto->setObjectName(u"atendimento-dialogo-texto"_s);
                texto->setReadOnly(true);
                texto->setPlainText(corpo);
                texto->setFrameShape(QFrame::NoFrame);
                texto->setMinimumHeight(120);
                texto->viewport()->setAutoFillBackground(false);
                texto->setStyleSheet(u"QPlainTextEdit{background:transparent;}"_s +
                                     tema::atual().estiloDeRolagem());
                texto->document()->setDocumentMargin(0);
                auto* cancelar = componentes::botao(a(u"Cancelar"_s).replace(u'&', u"&&"_s));
                cancelar->setObjectName(u"atendimento-dialogo-cancelar"_s);
                auto* executar = componentes::botao(a(u"Executar"_s).replace(u'&', u"&&"_s), "preenchido");
                executar->setObjectName(u"atendimento-dialogo-executar"_s);
                QObject::connect(cancelar, &QPushButton::clicked, cancelar, [pp] {
                    if (pp) pp->fechar(false);
                });
                QObject::connect(executar, &QPushButton::clicked, executar, [pp] {
                    if (pp) pp->fechar(true);
                });
                col->addWidget(corpoDoPainel(titulo, texto, {cancelar, executar}));
            };
            if (p) QObject::connect(p, &PortaAtendimentoConversa::mudou, caixa, montar);
            montar();
            return caixa;
        },
        largura::OpcoesDoPainel{.largura = 440, .altura = 420});
    // Leaving the dialog gives no value and "Cancelar" gives false; both end here. The port is
    // checked again because the account may have changed while the dialog was open.
    if (vivo.expired() || !eu || _descartado || !resposta || !resposta->toBool() || _porta != p || !p ||
        !p->atual())
        co_return;
    const QString id = textoDe(item, "id");
    // The prefix keeps a macro and a reply with the same id from sharing a retry key.
    const QString chave = (macro ? u"macro:"_s : u"resposta:"_s) + id;
    // A retry after a failure sends the first attempt's key, so the server applies it once.
    if (!_pendentes.contains(chave))
        _pendentes.insert(
            chave, Pendente{_p.campo, AtendimentoCliente::chave(), _p.campo ? _p.campo->texto() : QString()});
    // A copy, since the entry may be removed from the map while the action is waiting.
    const Pendente pendente = _pendentes.value(chave);
    co_await _agir(
        [id, k = pendente.chave, macro](PortaAtendimentoConversa* porta) {
            return macro ? porta->aplicarMacro(id, k) : porta->enviarResposta(id, k);
        },
        [this, chave, macro] {
            // Runs after both the send and the reload succeeded, so a failure leaves the key for
            // the next attempt. The field is emptied just when it is the same one and its text is
            // unchanged since the first attempt: "/oi" is cleared, but "/oi, tudo bem" typed
            // meanwhile stays. A macro leaves the text alone.
            const Pendente feito = _pendentes.take(chave);
            if (!macro && feito.campo && feito.campo == _p.campo && feito.campo->texto() == feito.texto)
                feito.campo->definir(QString());
        });
}

// ---- consent and snooze ----

QCoro::Task<> AtendimentoDaConversa::_consentimento() {
    QPointer<PortaAtendimentoConversa> p = _porta;
    if (!p) co_return;
    std::weak_ptr<bool> vivo = _vivo;
    const QString contato = _p.contato;
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        this,
        [p, contato](largura::Painel& painel) -> QWidget* {
            // The page receives its own test of the port, so it can switch to its notice while the
            // panel is open.
            auto* pagina = new ConsentimentoAtendimento(
                p, [p] { return p && p->atual(); }, contato);
            QPointer<largura::Painel> pp(&painel);
            QObject::connect(pagina, &ConsentimentoAtendimento::concluiu, pagina,
                             [pp](const Json& resultado) {
                                 // A panel hands back a QVariant, so the result crosses as JSON
                                 // text and is parsed again below.
                                 if (pp) pp->fechar(json::texto(resultado));
                             });
            QObject::connect(pagina, &ConsentimentoAtendimento::voltou, pagina, [pp] {
                if (pp) pp->fechar();
            });
            return pagina;
        },
        largura::OpcoesDoPainel{.largura = 680, .altura = 560});
    if (vivo.expired() || _descartado || !r || _porta != p || !p || !p->atual()) co_return;
    const std::optional<Json> resultado = json::tentarLer(r->toString());
    if (!resultado || !resultado->is_object()) co_return;
    // Consent has to be a boolean true; anything else is registered as a refusal, not taken for
    // agreement.
    const Json* dado = json::campo(*resultado, "consentido");
    const bool consentido = dado && dado->is_boolean() && dado->get<bool>();
    const QString evidencia = textoDe(*resultado, "evidencia");
    const QString fonte = textoDe(*resultado, "fonte");
    // The contact is not passed on: the port is already bound to it, as _iniciar checked.
    co_await _agir([consentido, evidencia, fonte](PortaAtendimentoConversa* porta) {
        return porta->registrarConsentimento(consentido, evidencia, fonte);
    });
}

// Turns the chosen option into an instant in Unix seconds and snoozes the conversation until then.
// "mensagem" keeps the instant at 0, which means no set time; "data" asks for the day and then the
// time in two dialogs.
QCoro::Task<> AtendimentoDaConversa::adiar(QString valor) {
    QPointer<PortaAtendimentoConversa> p = _porta;
    if (!p) co_return;
    std::weak_ptr<bool> vivo = _vivo;
    const auto mesma = [&] { return !vivo.expired() && !_descartado && _porta == p && p && p->atual(); };
    const qint64 agora = relogio::agoraMs() / 1000;
    qint64 instante = 0;
    if (valor == u"hora") {
        instante = agora + 3600;
    } else if (valor == u"amanha") {
        // Twenty-four hours from now, not the next calendar day.
        instante = agora + 86400;
    } else if (valor == u"data") {
        const QDate hoje = QDateTime::fromSecsSinceEpoch(agora).toLocalTime().date();
        // 2,592,000 seconds are 30 days: at noon on 1 March the calendar runs from 1 to 31 March,
        // in local dates.
        const QDate ultima = QDateTime::fromSecsSinceEpoch(agora + 2'592'000).toLocalTime().date();
        const std::optional<QVariant> dia = co_await largura::abrirPainel(
            this,
            [hoje, ultima](largura::Painel& painel) -> QWidget* {
                auto* calendario = new QCalendarWidget;
                calendario->setObjectName(u"atendimento-data"_s);
                calendario->setMinimumDate(hoje);
                calendario->setMaximumDate(ultima);
                calendario->setSelectedDate(hoje);
                calendario->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
                QPointer<largura::Painel> pp(&painel);
                auto* cancelar = componentes::botao(a(u"Cancelar"_s).replace(u'&', u"&&"_s));
                cancelar->setObjectName(u"atendimento-data-cancelar"_s);
                auto* ok = componentes::botao(idioma::t(u"OK"_s), "preenchido");
                ok->setObjectName(u"atendimento-data-ok"_s);
                QObject::connect(cancelar, &QPushButton::clicked, cancelar, [pp] {
                    if (pp) pp->fechar();
                });
                QObject::connect(ok, &QPushButton::clicked, ok, [pp, calendario] {
                    if (pp) pp->fechar(calendario->selectedDate());
                });
                return corpoDoPainel(a(u"Escolher data e hora"_s), calendario, {cancelar, ok});
            },
            largura::OpcoesDoPainel{.largura = 420, .altura = 460});
        // Checked after each dialog, because the account or conversation may change while it is
        // open.
        if (!dia || !mesma()) co_return;
        // The clock is read again, as the date dialog may have been open for some time.
        const QTime inicio = QDateTime::fromSecsSinceEpoch(relogio::agoraMs() / 1000).toLocalTime().time();
        const std::optional<QVariant> hora = co_await largura::abrirPainel(
            this,
            [inicio](largura::Painel& painel) -> QWidget* {
                auto* campo = new QTimeEdit(QTime(inicio.hour(), inicio.minute()));
                campo->setObjectName(u"atendimento-hora"_s);
                campo->setDisplayFormat(u"HH:mm"_s);
                QPointer<largura::Painel> pp(&painel);
                auto* cancelar = componentes::botao(a(u"Cancelar"_s).replace(u'&', u"&&"_s));
                cancelar->setObjectName(u"atendimento-hora-cancelar"_s);
                auto* ok = componentes::botao(idioma::t(u"OK"_s), "preenchido");
                ok->setObjectName(u"atendimento-hora-ok"_s);
                QObject::connect(cancelar, &QPushButton::clicked, cancelar, [pp] {
                    if (pp) pp->fechar();
                });
                QObject::connect(ok, &QPushButton::clicked, ok, [pp, campo] {
                    if (pp) pp->fechar(campo->time());
                });
                return corpoDoPainel(a(u"Escolher data e hora"_s), campo, {cancelar, ok});
            },
            largura::OpcoesDoPainel{.largura = 360, .altura = 220});
        if (!hora || !mesma()) co_return;
        const QTime t = hora->toTime();
        instante = QDateTime(dia->toDate(), QTime(t.hour(), t.minute()), Qt::LocalTime).toSecsSinceEpoch();
        // The seconds are dropped from the chosen time, so accepting today and the suggested
        // minute is refused: at 14:30:20 the choice 14:30 means 14:30:00, already past.
        if (instante <= relogio::agoraMs() / 1000) {
            _avisar(a(u"Agendamento inválido."_s));
            co_return;
        }
    } else if (valor != u"mensagem") {
        // An option not known here ends without an action; "mensagem" skips this branch and goes
        // on with the instant at 0.
        co_return;
    }
    if (!mesma()) co_return;
    co_await _agir(
        [instante](PortaAtendimentoConversa* porta) { return porta->estado(u"adiada"_s, instante); });
}
