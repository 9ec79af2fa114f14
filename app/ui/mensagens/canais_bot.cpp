/*
 * Draws the card of bot channels and linked accounts, and runs connecting and disconnecting.
 * CanaisBot keeps one session and the last /bots reply; _redesenhar rebuilds the rows from that
 * reply, and both flows end by loading it again instead of editing rows. A connection runs in a
 * panel whose content, ConexaoDoCanal, swaps the form for a notice when the account changes. The
 * card's coroutines copy the session and hold a QPointer to the card, and test both before using a
 * result, because during a wait the card may go or move to another account.
 */
#include "ui/mensagens/canais_bot.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "mensagens/registros_mensagens.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/esvaziar.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/aviso_mensagens.h"
#include "ui/mensagens/servicos_dos_canais.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using registros_mensagens::textoDe;

namespace canais_bot {

// Decides whether an id may go into the disconnect request: "line:123" passes, while "telegram:",
// "line:12a" and a number of 31 digits do not.
bool idDesconectavel(const QString& id) {
    // Anchored as a whole: "$" alone would let a final line break through.
    static const QRegularExpression forma(
        QRegularExpression::anchoredPattern(u"(line|telegram):[0-9]{1,30}"_s));
    return forma.match(id).hasMatch();
}

} // namespace canais_bot

namespace {

// Counted in QString's UTF-16 units, with the ellipsis included.
constexpr int kMaiorApelido = 80;

// The brand marks, drawn: LINE's green bubble, Telegram's blue plane, and the LINE WORKS
// mark that stands for a channel not offered yet.
class MarcaDoCanal : public QWidget {
public:
    enum Tipo { line, telegram, lineWorks };
    // Every mark stands in a box of the same width, so the rows' texts line up.
    static constexpr int kCaixa = 28;
    MarcaDoCanal(Tipo tipo, int lado) : _tipo(tipo), _lado(lado) { setFixedSize(kCaixa, kCaixa); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centres a mark smaller than the box: a side of 24 in the box of 28 gives m = 2. The
        // extra half pixel on each side keeps the smoothed edge inside the widget, so the drawn
        // square is 23 wide.
        const double m = (kCaixa - _lado) / 2.0;
        const QRectF r = QRectF(rect()).adjusted(m + 0.5, m + 0.5, -m - 0.5, -m - 0.5);
        p.translate(r.topLeft());
        // The shapes below use a grid of 24 units, and s turns a unit into pixels: 27 / 24 = 1.125
        // for a side of 28.
        const double s = r.width() / 24.0;
        p.setPen(Qt::NoPen);
        if (_tipo == telegram) {
            p.setBrush(QColor(0x22, 0x9E, 0xD9));
            p.drawEllipse(QRectF(QPointF(0, 0), r.size()));
            QPolygonF aviao;
            aviao << QPointF(5.2 * s, 11.6 * s) << QPointF(18.4 * s, 6.4 * s) << QPointF(16.2 * s, 17.6 * s)
                  << QPointF(11.4 * s, 14.4 * s) << QPointF(9.6 * s, 17.2 * s) << QPointF(9.2 * s, 13.4 * s);
            p.setBrush(Qt::white);
            p.drawPolygon(aviao);
            return;
        }
        // Set before the first shape so that the bubble and the lettering fade together.
        if (_tipo == lineWorks) p.setOpacity(0.38);
        p.setBrush(_tipo == line ? QColor(0x06, 0xC7, 0x55) : QColor(0x00, 0xB9, 0x8A));
        p.drawRoundedRect(QRectF(QPointF(0, 0), r.size()), 5.5 * s, 5.5 * s);
        QPainterPath balao;
        balao.addEllipse(QRectF(4 * s, 5 * s, 16 * s, 12 * s));
        balao.moveTo(9 * s, 16 * s);
        balao.lineTo(8 * s, 20 * s);
        balao.lineTo(13 * s, 16.6 * s);
        p.setBrush(Qt::white);
        // The tail overlaps the ellipse, and the path's default odd-even fill would leave that
        // overlap as a hole; simplified() merges both into one outline.
        p.drawPath(balao.simplified());
        QFont f = font();
        // With a side of 28, 4.2 * 1.125 is 4.7, cut to 4 and raised to 5; the floor keeps the
        // word from shrinking further.
        f.setPixelSize(qMax(5, int(4.2 * s)));
        f.setBold(true);
        p.setFont(f);
        p.setPen(_tipo == line ? QColor(0x06, 0xC7, 0x55) : QColor(0x00, 0xB9, 0x8A));
        p.drawText(QRectF(4 * s, 5 * s, 16 * s, 12 * s), Qt::AlignCenter,
                   _tipo == line ? u"LINE"_s : u"WORKS"_s);
    }

private:
    Tipo _tipo;
    int _lado;
};

// Makes server text fit one line: runs of white space, line breaks included, become one space. A
// text of 80 units stays whole; one of 81 keeps its first 79 plus the ellipsis.
QString curto(const QString& texto) {
    const QString t = texto.simplified();
    return t.size() > kMaiorApelido ? t.left(kMaiorApelido - 1) + u'…' : t;
}

// A row: the mark, a title over a subtitle, and what trails it.
QWidget* linha(QWidget* marca, const QString& titulo, const QString& subtitulo, QWidget* fim = nullptr,
               QWidget* dono = nullptr) {
    const tema::Cores& c = tema::atual().cores();
    // With a dono, the layout goes into that widget, which must not have one yet; this is how a
    // button becomes a row. Without it, the caller receives a new widget to place.
    QWidget* w = dono ? dono : new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    h->setSpacing(tema::espaco::m);
    // The mark and the labels let the mouse through, so a press on them reaches the row beneath,
    // which may be a button.
    marca->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(marca, 0, Qt::AlignVCenter);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    QLabel* t = componentes::textoSimples(titulo, tema::Papel::tituloDeLista, c.naSuperficie);
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    textos->addWidget(t);
    if (!subtitulo.isEmpty()) {
        QLabel* s =
            componentes::textoSimples(subtitulo, tema::Papel::subtituloDeLista, c.naSuperficieVariante);
        // The name is taken from the row as it is now, so callers name the widget before calling:
        // "mensagens-canal-lineworks" gives "mensagens-canal-lineworks-subtitulo".
        s->setObjectName(w->objectName() + u"-subtitulo"_s);
        s->setWordWrap(true);
        s->setAttribute(Qt::WA_TransparentForMouseEvents);
        textos->addWidget(s);
    }
    h->addLayout(textos, 1);
    if (fim) h->addWidget(fim, 0, Qt::AlignVCenter);
    return w;
}

// A row pressed as a whole: a flat button that holds the row's layout.
class LinhaClicavel : public QPushButton {
public:
    LinhaClicavel() {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Inside a dialog, an auto-default button could be pressed by Enter while the focus is
        // elsewhere.
        setAutoDefault(false);
        // Reached by Tab but not focused by a click, so the focus background does not stay on a
        // row after the mouse has used it.
        setFocusPolicy(Qt::TabFocus);
        const QColor sobre = componentes::comAlfa(tema::atual().cores().naSuperficie, 0.06);
        setStyleSheet(u"QPushButton { text-align: left; border: none; padding: 0; background: transparent; }"
                      u"QPushButton:hover, QPushButton:focus { background: %1; border-radius: 8px; }"_s.arg(
                          sobre.name(QColor::HexArgb)));
    }
    // QPushButton measures its own text and icon, which are empty here; without these two
    // overrides the row would be too small for the labels in its layout.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override {
        return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
    }
};

// The dialog's content: the form while the account it was opened for is current, else only
// the account-changed text and "Fechar".
class ConexaoDoCanal : public QWidget {
public:
    ConexaoDoCanal(CanalBot canal, SessaoDeMensagens sessao, FormularioCanalBot::Envio envio,
                   std::function<void(bool)> fechar)
        : _sessao(std::move(sessao)), _fechar(std::move(fechar)) {
        setObjectName(u"canal-conexao"_s);
        _coluna = new QVBoxLayout(this);
        _coluna->setContentsMargins(0, 0, 0, 0);
        // The session can already be stale when the panel builds its content, so the form is
        // created only for a current session with an account. The notice built otherwise has no
        // way back to the form.
        if (_sessao.atual() && !_sessao.conta().isEmpty()) {
            _formulario = new FormularioCanalBot(canal, std::move(envio));
            connect(_formulario, &FormularioCanalBot::fechar, this, [this](bool pronto) { _fechar(pronto); });
            _coluna->addWidget(_formulario);
        } else {
            _contaMudou();
        }
        if (canais_mensagens::servicos().aoMudar) {
            // A notice arriving after the dialog is gone finds a null pointer and does nothing.
            QPointer<ConexaoDoCanal> eu(this);
            canais_mensagens::servicos().aoMudar(this, [eu] {
                if (eu) eu->_conferir();
            });
        }
    }
    // Also asked after each send: the account may change between two notices.
    void _conferir() {
        // Acts only while the form is there. _contaMudou clears _formulario, so later notices
        // cannot add a second page.
        if (_formulario && (!_sessao.atual() || _sessao.conta().isEmpty())) _contaMudou();
    }

private:
    void _contaMudou() {
        if (_formulario) {
            componentes::tirarDaTela(_formulario);
            _formulario = nullptr;
        }
        auto* w = new QWidget;
        w->setObjectName(u"canal-conta-mudou"_s);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        v->setSpacing(tema::espaco::m);
        QLabel* texto = componentes::rotulo(idioma::t(u"A conta mudou. Abra a conexão novamente."_s));
        texto->setObjectName(u"canal-conta-mudou-texto"_s);
        texto->setWordWrap(true);
        v->addWidget(texto);
        v->addStretch(1);
        auto* botoes = new QHBoxLayout;
        botoes->addStretch(1);
        QPushButton* fechar = componentes::botao(idioma::t(u"Fechar"_s));
        fechar->setObjectName(u"canal-fechar"_s);
        // Reports false, the same channel through which the form reports its own outcome.
        connect(fechar, &QPushButton::clicked, this, [this] { _fechar(false); });
        botoes->addWidget(fechar);
        v->addLayout(botoes);
        _coluna->addWidget(w);
    }

    SessaoDeMensagens _sessao;
    std::function<void(bool)> _fechar;
    QVBoxLayout* _coluna = nullptr;
    FormularioCanalBot* _formulario = nullptr;
};

} // namespace

CanaisBot::CanaisBot(QWidget* pai) : QWidget(pai), _sessao(MensagensApi::capturarSessao()) {
    setObjectName(u"mensagens-canais-bot"_s);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::xs);
    v->addWidget(componentes::textoSimples(idioma::t(u"Canais de Mensagens"_s), tema::Papel::tituloDeLista,
                                           tema::atual().cores().naSuperficie, true));
    _linhas = new QVBoxLayout;
    _linhas->setContentsMargins(0, 0, 0, 0);
    _linhas->setSpacing(0);
    v->addLayout(_linhas);
    // Drawn before the request is sent, so the rows are there while it runs; a channel the reply
    // has not confirmed stays disabled.
    _redesenhar();
    if (canais_mensagens::servicos().aoMudar) {
        QPointer<CanaisBot> eu(this);
        canais_mensagens::servicos().aoMudar(this, [eu] {
            if (eu) eu->_mudou();
        });
    }
    assincrono::soltar(_carregar(), u"[mensagens] "_s);
}

void CanaisBot::_mudou() {
    const SessaoDeMensagens agora = MensagensApi::capturarSessao();
    // A notice that leaves the session equal costs neither a redraw nor a request.
    if (agora == _sessao) return;
    _sessao = agora;
    // Dropped before redrawing, so the accounts of the previous session leave the screen at once
    // and not only when the new reply arrives. _sessao is replaced first because _carregar copies
    // it.
    _resposta = Json::object();
    _redesenhar();
    assincrono::soltar(_carregar(), u"[mensagens] "_s);
}

// A reply without a "canais" object, or with the channel missing from it, counts as not offered.
bool CanaisBot::_ofertado(CanalBot canal) const {
    const Json* canais = json::campo(_resposta, "canais");
    return canais && canais->is_object() &&
           registros_mensagens::verdade(*canais, canais_bot::chave(canal).toStdString().c_str());
}

QCoro::Task<> CanaisBot::_carregar() {
    // The copy stays fixed across the wait while _sessao may move on; comparing the two afterwards
    // shows whether the reply still belongs to this card.
    const SessaoDeMensagens sessao = _sessao;
    if (sessao.conta().isEmpty()) co_return;
    QPointer<CanaisBot> eu(this);
    Json r;
    try {
        r = co_await MensagensApi::pedir(sessao, u"GET"_s, u"/bots"_s);
    } catch (...) {
        // The card keeps what it had.
        co_return;
    }
    // The pointer is tested first, since the other tests read through it. If account A's reply
    // arrives after a switch to B, it is dropped here and the load started by _mudou fills the
    // card.
    if (!eu || !(eu->_sessao == sessao) || !sessao.atual() || !r.is_object()) co_return;
    eu->_resposta = r;
    eu->_redesenhar();
    Q_EMIT eu->carregou();
}

// Rebuilds every row from _resposta: first the channels, then the fixed LINE WORKS row, then the
// linked accounts. Rows keep no state of their own, so it can run after any change.
void CanaisBot::_redesenhar() {
    componentes::esvaziar(_linhas);
    for (CanalBot canal : canais_bot::canais()) {
        const QString chave = canais_bot::chave(canal);
        const bool sim = _ofertado(canal);
        auto* botao = new LinhaClicavel;
        botao->setObjectName(u"mensagens-canal-"_s + chave);
        botao->setAccessibleName(canais_bot::nomeDe(canal));
        linha(new MarcaDoCanal(canal == CanalBot::line ? MarcaDoCanal::line : MarcaDoCanal::telegram, 28),
              canais_bot::nomeDe(canal), sim ? idioma::t(u"Conectar"_s) : idioma::t(u"Em breve"_s), nullptr,
              botao);
        // A disabled button emits no clicked, so _conectar starts only for a channel the last
        // reply offers.
        botao->setEnabled(sim);
        QPointer<CanaisBot> eu(this);
        connect(botao, &QPushButton::clicked, this, [eu, canal] {
            if (eu) assincrono::soltar(eu->_conectar(canal), u"[mensagens] "_s);
        });
        _linhas->addWidget(botao);
    }
    auto* works = new QWidget;
    works->setObjectName(u"mensagens-canal-lineworks"_s);
    linha(new MarcaDoCanal(MarcaDoCanal::lineWorks, 24), u"LINE WORKS"_s,
          idioma::t(u"Em breve"_s) + u" · "_s +
              idioma::t(u"LINE WORKS usa um bot da empresa. Não permite ler conversas entre pessoas."_s),
          nullptr, works);
    works->setEnabled(false);
    _linhas->addWidget(works);

    const Json* contas = json::campo(_resposta, "contas");
    // Without a list of accounts the card ends with the channel rows; inside the list, entries
    // that are not objects are skipped.
    if (!contas || !contas->is_array()) return;
    for (const Json& conta : *contas) {
        if (!conta.is_object()) continue;
        const QString id = textoDe(conta, "id");
        const QString apelido = textoDe(conta, "apelido").trimmed();
        const QString canal = textoDe(conta, "canal");
        QToolButton* sair = componentes::botaoDeIcone(u"link_quebrado"_s, idioma::t(u"Desconectar"_s));
        sair->setObjectName(u"mensagens-bot-desconectar-"_s + id);
        QPointer<CanaisBot> eu(this);
        // conta is captured by value: the loop's reference points into _resposta, which a later
        // load replaces.
        connect(sair, &QToolButton::clicked, this, [eu, conta] {
            if (eu) assincrono::soltar(eu->_desconectar(conta), u"[mensagens] "_s);
        });
        auto* w = new QWidget;
        w->setObjectName(u"mensagens-bot-"_s + id);
        // Any value other than "line" gets the Telegram mark. An account with a blank apelido
        // shows the raw canal text as its title.
        const MarcaDoCanal::Tipo tipo = canal == u"line" ? MarcaDoCanal::line : MarcaDoCanal::telegram;
        linha(new MarcaDoCanal(tipo, 24), curto(apelido.isEmpty() ? canal : apelido), {}, sair, w);
        _linhas->addWidget(w);
    }
}

// Opens the connection panel, waits until it closes, then refreshes the accounts and this card.
QCoro::Task<> CanaisBot::_conectar(CanalBot canal) {
    const SessaoDeMensagens sessao = _sessao;
    QPointer<CanaisBot> eu(this);
    const QString caminho = u"/bots/"_s + canais_bot::chave(canal) + u"/conectar"_s;
    // Captures copies and not the card, so a send does not depend on the card staying alive. The
    // session is tested on both sides of the request: a switch before it stops the send, and a
    // switch during it turns the reply into the same conta_alterada error instead of a success.
    FormularioCanalBot::Envio envio = [sessao, caminho](Json corpo) -> QCoro::Task<Json> {
        if (!sessao.atual()) throw ErroDeEstado(u"conta_alterada"_s);
        Json r = co_await MensagensApi::pedir(sessao, u"POST"_s, caminho, std::move(corpo));
        if (!sessao.atual()) throw ErroDeEstado(u"conta_alterada"_s);
        co_return r;
    };
    largura::OpcoesDoPainel forma;
    forma.largura = 480;
    forma.altura = canal == CanalBot::line ? 640 : 500;
    forma.dispensavel = false;
    const std::optional<QVariant> fim = co_await largura::abrirPainel(
        this,
        [canal, sessao, envio](largura::Painel& painel) -> QWidget* {
            // The panel may be gone by the time the content reports, so closing goes through a
            // guarded pointer.
            QPointer<largura::Painel> p(&painel);
            auto* w = new ConexaoDoCanal(canal, sessao, envio, [p](bool pronto) {
                if (p) p->fechar(QVariant(pronto));
            });
            return w;
        },
        forma);
    // The outcome is not read: closing without connecting also reloads, which costs a request but
    // leaves the card showing what the server holds.
    Q_UNUSED(fim);
    if (!eu || !(eu->_sessao == sessao) || !sessao.atual() || sessao.conta().isEmpty()) co_return;
    if (const auto& recarregar = canais_mensagens::servicos().recarregarContas) co_await recarregar();
    // Tested again because recarregarContas is another wait, in which the card or the session can
    // change.
    if (!eu || !(eu->_sessao == sessao) || !sessao.atual()) co_return;
    co_await eu->_carregar();
}

// Takes conta by value, so the coroutine keeps its own copy while the dialog is open and the rows
// may be rebuilt.
QCoro::Task<> CanaisBot::_desconectar(Json conta) {
    const QString id = textoDe(conta, "id");
    // Checked before asking, so no confirmation appears for an id that would not be sent.
    if (!canais_bot::idDesconectavel(id)) co_return;
    const SessaoDeMensagens sessao = _sessao;
    QPointer<CanaisBot> eu(this);
    const std::optional<QVariant> sim = co_await dialogos_da_gaveta::perguntar(
        this, idioma::t(u"Desconectar este mensageiro?"_s), curto(textoDe(conta, "apelido")),
        {{idioma::t(u"Cancelar"_s), std::nullopt, u"canal-desconectar-cancelar"_s},
         {idioma::t(u"Desconectar"_s), QVariant(true), u"canal-desconectar-confirmar"_s, true, true}});
    // Only the confirming button carries true. Cancelling gives no value, and a session that
    // changed while the question was open also ends here, so a yes given for one account is not
    // applied to another.
    if (!eu || !sim || !sim->toBool() || !(eu->_sessao == sessao) || !sessao.atual()) co_return;
    try {
        co_await MensagensApi::pedir(sessao, u"DELETE"_s, u"/bots/conta/"_s + MensagensApi::segmento(id));
        if (!eu || !(eu->_sessao == sessao) || !sessao.atual()) co_return;
        if (const auto& recarregar = canais_mensagens::servicos().recarregarContas) co_await recarregar();
    } catch (...) {
        // The wait may have outlived the card, and the notice needs it as its parent. Nothing was
        // redrawn, so the row stays.
        if (eu)
            visual_mensagens::avisarMensagens(
                eu, idioma::t(u"Não consegui falar com o servidor. Tente de novo."_s));
        co_return;
    }
    if (!eu || !(eu->_sessao == sessao) || !sessao.atual()) co_return;
    // The row disappears only through this reload, when the new reply no longer lists the account.
    co_await eu->_carregar();
}
