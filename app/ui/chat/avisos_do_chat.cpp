/*
 * Tells the user why chatting is not possible, and lists invitations to open other chats.
 * `ChatIndisponivel` turns the state of the queue, the reconnector and the account into one card:
 * `atualizar` decides whether it changed, `_trocar` swaps the cards, and two clocks then drive
 * `_dispor` and the height until `_fimDaTroca` drops the old card. `ConvitesDeChat` rebuilds its
 * column of cards when the conversation or the suggestions change. Both delete old cards through
 * the event loop, as a click inside a card can lead to its own replacement.
 */
#include "ui/chat/avisos_do_chat.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/religador/religador.h"
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/animacao.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/tema.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// ---- Why chatting is not possible

ChatIndisponivel::ChatIndisponivel(const FilaDeEnvio& envio, const ConversaAberta& aberta, Religador& religador,
                                   const SessaoDaConta& sessao, QWidget* pai)
    : QWidget(pai), _envio(envio), _aberta(aberta), _religador(religador), _sessao(sessao) {
    setObjectName(u"chat-disponivel"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Both clocks run linearly, and `_dispor` applies its own easing to the progress. They are
    // separate because the fade and slide have one duration constant and the height another.
    _troca = new AnimacaoNoRelogio(kTrocaMs, QEasingCurve::Linear, this);
    _altura = new AnimacaoNoRelogio(kAlturaMs, QEasingCurve::Linear, this);
    connect(_troca, &AnimacaoNoRelogio::passo, this, [this] { _dispor(); });
    connect(_troca, &AnimacaoNoRelogio::terminou, this, &ChatIndisponivel::_fimDaTroca);
    connect(_altura, &AnimacaoNoRelogio::passo, this, [this] {
        updateGeometry();
        _dispor();
    });
    atualizar();
}

// Two strings are compared: `chave` names the notice, and `conteudo` adds its title, text and
// action. The same content returns early unless `sempre` is set; new content under the same key is
// redrawn without animation, so a text that changes while reconnecting doesn't slide in again.
void ChatIndisponivel::atualizar(bool sempre) {
    const std::optional<MotivoIndisponivel> motivo = _envio.porQueNaoDaParaConversar();
    const bool reconectando = _aberta.atual() && _religador.reconectando(_aberta.atual()->id);
    const bool restaurando = _sessao.carregandoConta() && !_sessao.conta();
    QString chave;
    if (motivo)
        chave = reconectando  ? u"chat-reconectando"_s
                : restaurando ? u"chat-restaurando-conta"_s
                              : u"chat-indisponivel-"_s + motivo->titulo + u'-' + motivo->texto;
    else
        chave = u"chat-disponivel"_s;
    // The same notice is left as it is (its button keeps the focus).
    const QString conteudo =
        motivo ? chave + motivo->titulo + motivo->texto + motivo->acao.value_or(QString()) : chave;
    const bool primeira = _identidade.isEmpty();
    if (conteudo == _identidade && !sempre) return;
    _identidade = conteudo;
    setObjectName(chave);
    // Only another notice (another key) animates; the same one is drawn again in place.
    const bool animar = !primeira && chave != _chave;
    _chave = chave;
    if (!motivo) {
        _trocar(nullptr, animar);
        return;
    }
    const bool esperando = reconectando || restaurando;
    EstadoDaSuperficie::Campos c;
    c.titulo = motivo->titulo;
    c.mensagem = motivo->texto;
    c.compacta = true;
    c.ocupado = esperando;
    // Waiting, and a reason whose action is to reconnect, get the attention tone; the rest,
    // including a reason with no action, get the error tone.
    c.tom = esperando || motivo->acao == idioma::t(u"Reconectar"_s) ? TomDaSuperficie::atencao
                                                                    : TomDaSuperficie::erro;
    if (motivo->acao) {
        c.rotuloDaAcao = *motivo->acao;
        QPointer<ChatIndisponivel> eu = this;
        const QString acao = *motivo->acao;
        c.acao = [eu, acao] {
            if (eu) eu->resolverParaTeste(acao);
        };
    }
    _trocar(new EstadoDaSuperficie(std::move(c), this), animar);
}

namespace {

// Some widgets' height depends on their width; the others answer through `sizeHint`. No widget
// counts as 0, which lets the area grow from nothing and shrink to it.
int alturaDe(const QWidget* w, int largura) {
    if (!w) return 0;
    const int h = w->hasHeightForWidth() ? w->heightForWidth(largura) : -1;
    return h > 0 ? h : w->sizeHint().height();
}

void largar(QWidget* w) {
    if (!w) return;
    w->hide();
    w->deleteLater();
}

// A number creates the effect on first use and then reuses it; no number removes it, and the
// widget, which owns the effect, deletes it.
void definirOpacidade(QWidget* w, std::optional<double> opacidade) {
    if (!w) return;
    auto* efeito = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!opacidade) {
        // Settled: no effect (it would draw the card through an off-screen copy).
        if (efeito) w->setGraphicsEffect(nullptr);
        return;
    }
    if (!efeito) {
        efeito = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(efeito);
    }
    efeito->setOpacity(*opacidade);
}

} // namespace

// Makes `novo` the card shown, or leaves none when it is null. With animation the present card
// becomes `_saindo` and stays until `_fimDaTroca`; without it the old one goes at once and the
// clocks are stopped. At most one card is leaving at a time.
void ChatIndisponivel::_trocar(QWidget* novo, bool animar) {
    // The height the area had, for the height to move from.
    _alturaDe = isVisible() ? height() : 0;
    // A card still leaving goes at once; the one shown now starts leaving.
    largar(_saindo);
    _saindo = animar ? _cartao.data() : nullptr;
    if (!animar) largar(_cartao);
    _cartao = novo;
    if (_saindo) {
        // The leaving card takes no clicks, and the new card comes first among the children
        // (it is the one a reader finds).
        _saindo->setAttribute(Qt::WA_TransparentForMouseEvents);
        _saindo->setObjectName(_saindo->objectName() + u"-saindo"_s);
        // Leaving and rejoining the parent puts the card last among the children. `setParent` also
        // hides it, hence the `show`, and it now lies above the new card, hence the mouse
        // transparency set before.
        _saindo->setParent(nullptr);
        _saindo->setParent(this);
        _saindo->show();
    }
    if (_cartao) _cartao->show();
    const bool aparece = _cartao || _saindo;
    setVisible(aparece);
    if (parentWidget()) parentWidget()->setVisible(aparece);
    if (!animar) {
        _troca->parar();
        _altura->parar();
        definirOpacidade(_cartao, std::nullopt);
        updateGeometry();
        _dispor();
        if (!_cartao) _fimDaTroca();
        return;
    }
    _altura->iniciar();
    _troca->iniciar();
}

// With no new card, the area and its parent are hidden here, so an animated exit keeps them
// visible until the old card has faded out.
void ChatIndisponivel::_fimDaTroca() {
    largar(_saindo);
    _saindo = nullptr;
    definirOpacidade(_cartao, std::nullopt);
    if (!_cartao) {
        setVisible(false);
        if (parentWidget()) parentWidget()->setVisible(false);
    }
    updateGeometry();
    _dispor();
}

int ChatIndisponivel::heightForWidth(int largura) const {
    const int alvo = alturaDe(_cartao, largura);
    if (!_altura->ativa()) return alvo;
    // From 40 to a target of 100, with the clock at 0.5, this gives 40 + 60 * 0.5 = 70. The target
    // is measured afresh at each call, so a change of width midway is followed.
    return qRound(_alturaDe + (alvo - _alturaDe) * _altura->valor());
}

QSize ChatIndisponivel::sizeHint() const {
    const int largura = width() > 0 ? width() : (_cartao ? _cartao->sizeHint().width() : 0);
    return {_cartao ? _cartao->sizeHint().width() : 0, heightForWidth(largura)};
}

QSize ChatIndisponivel::minimumSizeHint() const {
    // Lets the layout squeeze the area to nothing, as the height animation needs.
    return {0, 0};
}

void ChatIndisponivel::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _dispor();
}

void ChatIndisponivel::_dispor() {
    const int largura = width();
    const bool trocando = _troca->ativa() || _saindo;
    const double t = trocando ? _troca->progresso() : 1.0;
    // In: easing out, rising from 8 % below; out: the same way back, easing in.
    const double entra = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    const double sai = QEasingCurve(QEasingCurve::InCubic).valueForProgress(1.0 - t);
    // For cards 100 high, halfway through: `entra` is 0.875, so the new card sits 1 pixel down at
    // 87.5 % opacity, while `sai` is 0.125 and the old one sits 7 down at 12.5 %.
    if (_cartao) {
        const int h = alturaDe(_cartao, largura);
        _cartao->setGeometry(0, qRound(0.08 * h * (1.0 - entra)), largura, h);
        definirOpacidade(_cartao, trocando ? std::optional(entra) : std::nullopt);
    }
    if (_saindo) {
        const int h = alturaDe(_saindo, largura);
        _saindo->setGeometry(0, qRound(0.08 * h * (1.0 - sai)), largura, h);
        definirOpacidade(_saindo, sai);
    }
}

void ChatIndisponivel::resolverParaTeste(const QString& acao) {
    // The card's button runs this too. The action is known by its translated label, so this text
    // must stay the same as the one tested for the tone in `atualizar`. Other actions call
    // `abrirAjustes`, if it is set.
    if (acao != idioma::t(u"Reconectar"_s)) {
        if (abrirAjustes) abrirAjustes();
        return;
    }
    if (!_aberta.atual()) return;
    // A copy, because the open conversation may change while the reconnection is awaited.
    const Conversation c = *_aberta.atual();
    QPointer<ChatIndisponivel> eu = this;
    assincrono::soltar(
        [](QPointer<ChatIndisponivel> eu, Religador* religador, Conversation c) -> QCoro::Task<> {
            auto conectar = religador->conectarProjetoRemoto(c.id, c.projeto, true);
            const bool ok = co_await std::move(conectar);
            // The widget may be gone or hidden when the wait ends, and the success notice is then
            // left out. `!eu` must come before the call made through it.
            if (!ok || !eu || !eu->isVisible()) co_return;
            AvisoNoTopo::esconderAvisos();
            DescricaoDoAviso d = DescricaoDoAviso::deTexto(idioma::t(u"Conexão restabelecida."_s));
            d.duracaoMs = 2'000;
            AvisoNoTopo::avisarNoTopo(eu, d);
        }(eu, &_religador, c),
        u"[chat] reconectar: "_s);
}

// ---- Invitations

namespace {

// One invitation: a tap opens it, the close control dismisses it.
class CartaoDeConvite : public QFrame {
public:
    CartaoDeConvite(const SugestaoDeChat& s, std::function<void()> abrir) : _abrir(std::move(abrir)) {
        setObjectName(u"convite-"_s + s.id);
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        setMaximumWidth(300);
        const tema::Cores& c = tema::atual().cores();
        setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"_s.arg(
            objectName(), tema::css(c.containerMaisAlto), tema::css(c.cartaoBorda)));
        auto* coluna = new QVBoxLayout(this);
        coluna->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::m);
        coluna->setSpacing(tema::espaco::xs);
        auto* topo = new QHBoxLayout;
        auto* icone = new QLabel;
        icone->setPixmap(recursos::iconeDaInterface(u"abrirFora"_s, c.primaria).pixmap(14, 14));
        topo->addWidget(icone);
        topo->addWidget(rotulo(idioma::t(u"Abrir em outro chat"_s), c.primaria, tema::Papel::legenda, 1));
        topo->addStretch();
        fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Dispensar"_s));
        fechar->setObjectName(u"dispensar"_s);
        topo->addWidget(fechar);
        coluna->addLayout(topo);
        QLabel* titulo = rotulo(s.titulo, c.naSuperficie, tema::Papel::corpo, 2);
        titulo->setObjectName(u"titulo"_s);
        QFont f = titulo->font();
        f.setBold(true);
        titulo->setFont(f);
        coluna->addWidget(titulo);
        if (!s.motivo.trimmed().isEmpty()) {
            QLabel* motivo = rotulo(s.motivo, c.naSuperficieVariante, tema::Papel::legenda, 3);
            motivo->setObjectName(u"motivo"_s);
            coluna->addWidget(motivo);
        }
        if (!s.projeto.trimmed().isEmpty()) {
            auto* linha = new QHBoxLayout;
            auto* pasta = new QLabel;
            pasta->setPixmap(recursos::iconeDaInterface(u"pasta"_s, c.naSuperficieVariante).pixmap(13, 13));
            linha->addWidget(pasta);
            QLabel* projeto = rotulo(s.projeto, c.naSuperficieVariante, tema::Papel::legenda, 1);
            projeto->setObjectName(u"projeto"_s);
            linha->addWidget(projeto, 1);
            coluna->addLayout(linha);
        }
    }
    QToolButton* fechar = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The release also arrives when the pointer was dragged off the card, so the position is
        // checked. Clicks on `fechar` are taken by that button and don't open the chat.
        if (e->button() == Qt::LeftButton && rect().contains(e->pos())) _abrir();
    }

private:
    // Outside text, at most `linhas` lines, cut with an ellipsis.
    static QLabel* rotulo(const QString& texto, const QColor& cor, tema::Papel papel, int linhas) {
        auto* l = new QLabel;
        l->setTextFormat(Qt::PlainText);
        l->setFont(tema::atual().fonte(papel));
        l->setStyleSheet(u"color: %1; background: transparent; border: none;"_s.arg(tema::css(cor)));
        const QFontMetrics fm(l->font());
        // 300 is the card's maximum width set in the constructor; the two must change together.
        const int largura = 300 - 2 * tema::espaco::m;
        QStringList saida;
        // Collapses line breaks and runs of spaces, so the text cannot bring extra lines of its
        // own.
        QString resto = texto.simplified();
        for (int i = 0; i < linhas && !resto.isEmpty(); ++i) {
            if (i == linhas - 1 || fm.horizontalAdvance(resto) <= largura) {
                saida << fm.elidedText(resto, Qt::ElideRight, largura);
                break;
            }
            // Cuts back to the longest piece that fits, then to its last space. If 8 characters of
            // "abrir outro chat" fit, the piece is "abrir ou" and the line becomes "abrir". A word
            // longer than the line is cut inside, and at least one character is taken, so each
            // turn makes progress.
            int corte = int(resto.size());
            while (corte > 1 && fm.horizontalAdvance(resto.left(corte)) > largura)
                --corte;
            const int espaco = int(resto.left(corte).lastIndexOf(u' '));
            if (espaco > 0) corte = espaco;
            saida << resto.left(corte);
            resto = resto.mid(corte).trimmed();
        }
        l->setText(saida.join(u'\n'));
        l->setToolTip(componentes::dicaLiteral(texto));
        return l;
    }
    std::function<void()> _abrir;
};

} // namespace

ConvitesDeChat::ConvitesDeChat(std::function<void(SugestaoDeChat)> abrir, QWidget* pai,
                               SugestoesDeChat& sugestoes)
    : QWidget(pai), _abrir(std::move(abrir)), _sugestoes(sugestoes) {
    setObjectName(u"convites-de-chat"_s);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(tema::espaco::p);
    connect(&_sugestoes, &SugestoesDeChat::mudou, this, &ConvitesDeChat::_montar);
    _montar();
}

void ConvitesDeChat::definirConversa(const std::optional<QString>& conversaId) {
    const QString id = conversaId.value_or(QString());
    if (id == _conversaId) return;
    _conversaId = id;
    _montar();
}

void ConvitesDeChat::_montar() {
    while (QLayoutItem* item = _coluna->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QList<SugestaoDeChat> sugestoes = _sugestoes.de(_conversaId);
    _quantos = int(sugestoes.size());
    for (const SugestaoDeChat& s : sugestoes) {
        QPointer<ConvitesDeChat> eu = this;
        // The callback keeps its own copy of the suggestion, since the list it came from ends with
        // this method.
        auto* cartao = new CartaoDeConvite(s, [eu, s] {
            if (eu && eu->_abrir) eu->_abrir(s);
        });
        const QString id = s.id;
        connect(cartao->fechar, &QToolButton::clicked, this,
                [&sugestoes = _sugestoes, id] { sugestoes.dispensar(id); });
        _coluna->addWidget(cartao, 0, Qt::AlignRight);
    }
    // With no suggestions the whole column hides, so it takes no room in a layout.
    setVisible(_quantos > 0);
    adjustSize();
}
