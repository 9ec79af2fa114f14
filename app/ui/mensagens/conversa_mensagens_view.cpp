/*
 * Draws one business conversation (header, notice strips, pinned message, thread, composer) from a
 * controller that is handed in or created here. The controller's change signal reaches _mudou,
 * which starts a reading when the revision differs and calls _redesenhar; header, strips, pinned
 * line and thread each compare a key of what they show with the last one and keep their widgets
 * when it matches. Readings are numbered, so a late one cannot replace a newer one. Actions such
 * as assigning, closing or blocking go through _rodar, which holds the busy flag. When the session
 * no longer matches, the messages are dropped and the stack shows its other page.
 */
#include "ui/mensagens/conversa_mensagens_view.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/conversas/conversa_entre_pessoas.h"
#include "core/texto/idioma.h"
#include "mensagens/conversa/acoes_conversa_textos.h"
#include "mensagens/conversa/controle_conversa_local.h"
#include "mensagens/site/envio_chatwoot.h"
#include "mensagens/mensageiros.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/site/moderacao_previa.h"
#include "mensagens/visual_mensagens.h"
#include "ui/base/avatares.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/conversa_entre_pessoas.h"
#include "ui/mensagens/atendimento_conversa.h"
#include "ui/mensagens/aviso_mensagens.h"
#include "ui/mensagens/balao_de_mensagem.h"
#include "ui/mensagens/chat_do_site.h"
#include "ui/mensagens/compositor_conversa_mensagens.h"
#include "ui/mensagens/perfil_visitante_painel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace cm = conversa_mensagens;

namespace {

// Kept as the untranslated key: both uses pass it through idioma::t when the widget is built, not
// while statics are being initialised.
const QString kSemMensagens = u"Nenhuma mensagem neste aparelho ainda."_s;

QLabel* centrado(const QString& texto, QWidget* pai) {
    auto* l = componentes::rotuloDeTexto(texto, pai);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

QColor fundoDaFaixa(cm::Faixa::Fundo f) {
    const tema::Cores& c = tema::atual().cores();
    // There is no default on purpose of the fallthrough: secundario leaves the switch and shares
    // the final return, which also gives a value outside the enum a colour.
    switch (f) {
    case cm::Faixa::Fundo::verde:
        return componentes::comAlfa(QColor(0xFF25D366), 0.18);
    case cm::Faixa::Fundo::terciario:
        return componentes::comAlfa(c.terciaria, 0.22);
    case cm::Faixa::Fundo::ambar:
        return componentes::comAlfa(QColor(0xFFE8A317), 0.15);
    case cm::Faixa::Fundo::secundario:
        break;
    }
    return c.containerSecundario;
}

// What a bubble was built from: when it is the same, the bubble is kept.
QByteArray chaveDoBalao(const MensagemMsg& m, bool iniciaBloco, bool fixada, const QString& citada,
                        bool podeResponder, bool verificar) {
    // The serialised message comes first, then one mark for each flag, then the quoted preview. A
    // bubble that starts a block, is not pinned, may be answered and needs no check adds "|b-r-".
    // Whatever changes a bubble's look or its callbacks has to be part of this key, or the old
    // bubble stays on screen.
    QByteArray k = json::bytes(CodecJanelaConversa::mensagem(m));
    k += iniciaBloco ? "|b" : "|-";
    k += fixada ? "f" : "-";
    k += podeResponder ? "r" : "-";
    k += verificar ? "v" : "-";
    k += citada.toUtf8();
    return k;
}

} // namespace

ConversaMensagensView::ConversaMensagensView(const QString& contaId, const QString& conversaId,
                                             ControleConversaMensagens* controle, QWidget* pai)
    : ConversaMensagensView(contaId, conversaId, controle, Opcoes{}, pai) {}

// The ids and options are stored before _iniciar runs because it reads them. If _iniciar throws,
// the object was never complete and the destructor does not run, so _iniciar has to dispose of its
// own controller first.
ConversaMensagensView::ConversaMensagensView(const QString& contaId, const QString& conversaId,
                                             ControleConversaMensagens* controle, Opcoes opcoes, QWidget* pai)
    : QWidget(pai), _contaDaTela(contaId), _conversaDaTela(conversaId), _opcoes(std::move(opcoes)) {
    setObjectName(u"mensagens-conversa"_s);
    _iniciar(controle);
}

void ConversaMensagensView::_iniciar(ControleConversaMensagens* dado) {
    // A controller passed in is only borrowed. Without one, the view creates a local controller
    // and owns it through _proprio; _opcoes.estado must then be set, because it is dereferenced.
    if (dado) {
        _controle = dado;
    } else {
        QPointer<ConversaMensagensView> eu(this);
        // Drops the five characters of the "site:" prefix, so "site:abc" gives "abc".
        const QString chat = _contaDaTela.mid(5);
        _proprio = std::make_unique<ControleConversaLocal>(
            *_opcoes.estado,
            [eu, chat]() -> QCoro::Task<> {
                // The controller keeps this callback and may outlive the view, so the view is held
                // weakly; a call made after the view is gone fails with an error instead of
                // opening a panel on it.
                if (!eu) throw ErroDeEstado(idioma::t(u"Não foi possível salvar"_s));
                co_await chat_do_site::abrirNotificacoesDoChatSite(eu, chat);
            },
            _contaDaTela, _conversaDaTela);
        _controle = _proprio.get();
    }
    const AlvoConversaMensagens alvo = _controle->alvo();
    // The controller must target exactly this account and conversation and name a contaLumora.
    // Otherwise the screen would show or answer another thread, so construction stops before any
    // widget is built.
    if (alvo.caixaId != _contaDaTela || alvo.conversaId != _conversaDaTela || alvo.contaLumora.isEmpty()) {
        if (_proprio) _proprio->dispose();
        throw ErroDeArgumento(u"controle_de_outra_conversa"_s);
    }

    // Page 0 is the conversation and page 1 the notice shown without a session. _redesenhar
    // selects them by index, so the order of the two addWidget calls on this stack matters.
    _pilha = new QStackedLayout(this);
    _conteudo = new QWidget(this);
    _coluna = new QVBoxLayout(_conteudo);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(0);
    _cabecalho = new QWidget(_conteudo);
    _faixas = new QWidget(_conteudo);
    _fixadaLinha = new QWidget(_conteudo);
    _coluna->addWidget(_cabecalho);
    _coluna->addWidget(_faixas);
    _coluna->addWidget(_fixadaLinha);

    // The gallery is asked for through a function, so it is built from the messages held at that
    // moment and not from those present at construction.
    auto* escopo = new EscopoGaleriaDeMidia([this] { return _galeria(); }, _conteudo);
    auto* colunaDoEscopo = new QVBoxLayout(escopo);
    colunaDoEscopo->setContentsMargins(0, 0, 0, 0);
    // The thread is the shared list of conversations: only the bubbles in view (and a margin)
    // exist, the others are heights.
    _lista = new ConversaEntrePessoas(escopo);
    _lista->setObjectName(u"mensagens-linha-"_s + _contaDaTela + u'-' + _conversaDaTela);
    _lista->area()->verticalScrollBar()->setStyleSheet(tema::atual().estiloDeRolagem());
    auto* topo = new QWidget;
    topo->setObjectName(u"mensagens-anteriores-linha"_s);
    auto* linhaDoTopo = new QHBoxLayout(topo);
    linhaDoTopo->setContentsMargins(0, 4, 0, 4);
    _anteriores = componentes::botao(idioma::t(u"Mensagens anteriores"_s), nullptr, topo);
    _anteriores->setObjectName(u"mensagens-anteriores"_s);
    linhaDoTopo->addWidget(_anteriores, 0, Qt::AlignHCenter);
    connect(_anteriores, &QPushButton::clicked, this,
            [this] { assincrono::soltar(carregarAntigas(), u"[mensagens] mensagens anteriores: "_s); });
    // Hidden until _montarLinha finds that older messages may exist. The row, not just the button,
    // is what gets shown and hidden.
    topo->hide();
    _lista->definirTopo(topo);
    auto* vazio = centrado(idioma::t(kSemMensagens), nullptr);
    vazio->setObjectName(u"mensagens-vazia"_s);
    _lista->definirVazio(vazio);
    colunaDoEscopo->addWidget(_lista, 1);
    _carregando = componentes::girador(32, 3);
    _carregando->setParent(escopo);
    colunaDoEscopo->addWidget(_carregando, 1, Qt::AlignCenter);
    _coluna->addWidget(escopo, 1);
    _compositor = new CompositorConversaMensagens(this, _controle, _contaDaTela, _opcoes.preferencias,
                                                  _conteudo, _opcoes.fabricaDeGravador);
    _coluna->addWidget(_compositor);
    _pilha->addWidget(_conteudo);
    auto* semSessao = centrado(idioma::t(kSemMensagens), this);
    semSessao->setObjectName(u"mensagens-sem-sessao"_s);
    _pilha->addWidget(semSessao);
    // Connected before the first reading starts, so a change signalled during that reading is not
    // missed. The widgets used by _mudou and _redesenhar already exist at this point.
    connect(_controle, &ControleConversaMensagens::mudou, this, &ConversaMensagensView::_mudou);
    _redesenhar();
    // The opening runs on its own and the constructor does not wait for it; until the first
    // reading is applied, _montarLinha shows the spinner.
    assincrono::soltar(_abrirComNaoLidas(), u"[mensagens] abrir a conversa: "_s);
    if (_contaDaTela.startsWith(u"site:"))
        assincrono::soltar(_lerEstadoSite(), u"[mensagens] estado do chat: "_s);
    if (_opcoes.acao == u"responder" || _opcoes.acao == u"assumir") {
        const bool assumir = _opcoes.acao == u"assumir";
        QPointer<ConversaMensagensView> eu(this);
        // Waits for the next turn of the event loop, so the caller has finished constructing the
        // view before the notification's action starts on it.
        QTimer::singleShot(0, this, [eu, assumir] {
            if (eu) assincrono::soltar(eu->_pelaNotificacao(assumir), u"[mensagens] aviso: "_s);
        });
    }
}

namespace {

// The text typed since the last save is kept as the draft once more as the screen closes; a
// controller of this screen's own is disposed only after that save, which it would refuse.
QCoro::Task<> salvarAoFechar(QPointer<ControleConversaMensagens> controle,
                             std::unique_ptr<ControleConversaMensagens> proprio, QString texto,
                             QString esperado) {
    // The save passes the draft it expects to replace along with the new text. A conflict or
    // another std::exception is logged and goes no further, so the disposal below still runs.
    try {
        if (controle) co_await controle->guardarRascunho(texto, esperado);
    } catch (const ConflitoRascunhoConversa&) {
        qWarning("[mensagens] rascunho ao fechar: outra janela mudou o rascunho");
    } catch (const std::exception& e) {
        qWarning("[mensagens] rascunho ao fechar: %s", e.what());
    }
    // Set only when the closing view owned its controller. Ownership goes to deleteLater, which
    // destroys the object from the event loop and not inside this coroutine.
    if (proprio) {
        proprio->dispose();
        proprio.release()->deleteLater();
    }
}

} // namespace

// The unsaved draft is read first, while the composer and the session are still usable. Then _vivo
// turns false, which tells each suspended coroutine holding a copy of it to leave the view alone,
// and only after that is the controller released.
ConversaMensagensView::~ConversaMensagensView() {
    const std::optional<std::pair<QString, QString>> rascunho =
        _compositor && sessaoAtual() ? _compositor->rascunhoPorSalvar() : std::nullopt;
    *_vivo = false;
    // Disconnected before the calls below, so a change they signal cannot reach a view that is
    // being torn down.
    if (_controle) {
        disconnect(_controle, nullptr, this, nullptr);
        // Withdraws this screen's typing indicator.
        _controle->digitando(false);
        // The draft's coroutine takes over an owned controller with std::move. _proprio is then
        // null and the block at the end is skipped, so the controller is disposed of only once,
        // after the save.
        if (rascunho)
            assincrono::soltar(
                salvarAoFechar(_controle, std::move(_proprio), rascunho->first, rascunho->second),
                u"[mensagens] rascunho ao fechar: "_s);
        if (sessaoAtual()) _controle->fechar();
    }
    // Reached with a controller still in _proprio only when there was no draft to save. A borrowed
    // controller is left to its owner.
    if (_proprio) {
        _proprio->dispose();
        // Work of the controller still in flight holds it through its own guards.
        _proprio.release()->deleteLater();
    }
}

void ConversaMensagensView::definirAoVoltar(std::function<void()> aoVoltar) {
    _opcoes.aoVoltar = std::move(aoVoltar);
    _redesenhar();
}

// The session holds when the controller is current, it still knows an account, and that account's
// channel is the one this screen's account id belongs to. It changes nothing, unlike
// _leituraAtual.
bool ConversaMensagensView::sessaoAtual() const {
    if (!_controle || !_controle->atual()) return false;
    const std::optional<ContaMensageiro> conta = _controle->conta();
    return conta && conta->canal() == registros_mensagens::canalDe(_contaDaTela);
}

// More than a test: when the session has ended it also clears what the view holds through
// _mudouSessao. Used around the readings, so a result that arrives after the session ended is not
// applied.
bool ConversaMensagensView::_leituraAtual() {
    if (!*_vivo) return false;
    if (sessaoAtual()) return true;
    _mudouSessao();
    return false;
}

bool ConversaMensagensView::_podeResponder() const {
    return _controle && cm::podeResponder(_controle->conta());
}

bool ConversaMensagensView::_siteChatwoot() const {
    if (!_controle) return false;
    const std::optional<ContaMensageiro> conta = _controle->conta();
    // Both the account and its kind are asked for at each call, so the answer follows a change of
    // account; without an account it is false.
    return conta && envio_chatwoot::caixaSiteChatwoot(*conta);
}

// A new reading is started only when the controller's revision differs from the one shown. The
// redraw happens either way, because the drawing reads some things straight from the controller,
// such as the operational state, that need no new messages.
void ConversaMensagensView::_mudou() {
    if (!sessaoAtual()) {
        _mudouSessao();
        _redesenhar();
        return;
    }
    if (_controle->revisao() != _revisao) assincrono::soltar(_recarregar(false), u"[mensagens] reler: "_s);
    _redesenhar();
}

void ConversaMensagensView::_mudouSessao() {
    // Does nothing while the session holds, so callers may call it after a failure without knowing
    // whether the session was the cause.
    if (!*_vivo || sessaoAtual()) return;
    if (_controle) _controle->digitando(false);
    // Everything that came from the ended session goes, including the unread mark, so that a later
    // session does not start from another one's messages.
    _mensagens.clear();
    _conversa.reset();
    _fixada.reset();
    _naoLidasAoAbrir = 0;
    _primeiraNaoLida.reset();
    _temAntigas = false;
    if (_compositor) _compositor->esquecer();
    // The thread lets go of the bubbles of the session that ended.
    _linhasDoFio.clear();
    // The list is emptied just below, so the key must go as well. Were it kept, the same thread
    // coming back would match it and _montarLinha would return early over an empty list.
    _linhaDesenhada.clear();
    if (_lista) _lista->definir({}, {}, {});
    _redesenhar();
}

// Reads the newest messages and replaces what the view holds. With primeira it also fixes the
// unread count, the first unread message and whether older pages may exist; later readings leave
// those three alone.
QCoro::Task<> ConversaMensagensView::_recarregar(bool primeira) {
    if (!_leituraAtual()) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    // Numbers follow the order of the requests, not of the answers. If this reading is number 3
    // and an older page arrives meanwhile, that page sets _leituraAplicada to 4 and this one is
    // dropped, since 3 < 4.
    const qint64 numero = ++_leiturasPedidas;
    // The number of messages held is passed along, so the limit can take into account the older
    // pages already loaded.
    const int limite = cm::limiteDaLeitura(primeira, int(_mensagens.size()));
    std::optional<LeituraConversaMensagens> leitura;
    try {
        leitura = co_await _controle->ler(limite);
    } catch (...) {
        if (!*vivo) co_return;
        // With the session still valid the failure is a real one and goes to the caller. After the
        // session ended, the failure is expected: the view is cleared and nothing is reported.
        if (sessaoAtual()) throw;
        _mudouSessao();
        co_return;
    }
    if (!*vivo || !_leituraAtual() || !leitura) co_return;
    // A reading that started before the one shown now (or before an older page was added) is
    // older than it: dropped, and read again when it may have brought a change.
    if (numero < _leituraAplicada) {
        if (_controle->revisao() != _revisao)
            assincrono::soltar(_recarregar(false), u"[mensagens] reler: "_s);
        co_return;
    }
    _leituraAplicada = numero;
    // Remembered so that _mudou can tell whether a later signal brings anything beyond this
    // reading.
    _revisao = leitura->revisao;
    _fixada = leitura->fixada;
    if (primeira) {
        // Taken once, at opening. The unread divider therefore stays where it was when the person
        // entered, even as later readings report another count.
        _naoLidasAoAbrir = leitura->conversa ? leitura->conversa->nao_lidas : 0;
        _primeiraNaoLida = cm::primeiraNaoLida(leitura->mensagens, _naoLidasAoAbrir);
    }
    _conversa = leitura->conversa;
    _compositor->definirConversa(_conversa, true);
    _mensagens = leitura->mensagens;
    // A full page suggests that more lies before it. If the page happens to be full and nothing is
    // older, the button shows until the next page comes back short.
    if (primeira) _temAntigas = leitura->mensagens.size() >= cm::kPagina;
    _carregou = true;
    _redesenhar();
}

// The reading comes before abrir(), so the unread count and the divider are taken from the state
// the conversation had before it was marked as opened here.
QCoro::Task<> ConversaMensagensView::_abrirComNaoLidas() {
    const std::shared_ptr<bool> vivo = _vivo;
    co_await _recarregar(true);
    if (!*vivo || !_leituraAtual()) co_return;
    co_await _controle->abrir();
    // Called for its effect: if the session ended during abrir(), this clears the view.
    if (*vivo) _leituraAtual();
}

QCoro::Task<> ConversaMensagensView::_lerEstadoSite() {
    try {
        if (_controle) co_await _controle->lerEstadoSite();
    } catch (...) {
        // The state of the chat comes again with the next change; nothing to tell.
    }
}

// Loads the page before the oldest message held and puts it in front. The list runs from oldest to
// newest, so first() is the starting point; with no messages there is nothing to count from and
// the call ends.
QCoro::Task<> ConversaMensagensView::carregarAntigas() {
    if (!_leituraAtual() || _mensagens.isEmpty()) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    const MensagemMsg maisAntiga = _mensagens.first();
    std::optional<LeituraConversaMensagens> pagina;
    try {
        // The time and the id go together as the starting point, because several messages can
        // share the same second.
        pagina = co_await _controle->ler(cm::kPagina, maisAntiga.ts, maisAntiga.id);
    } catch (...) {
        if (!*vivo) co_return;
        if (sessaoAtual()) throw;
        _mudouSessao();
        co_return;
    }
    if (!*vivo || !_leituraAtual() || !pagina) co_return;
    // A re-read started before this page would drop it: it is stale from here.
    _leituraAplicada = ++_leiturasPedidas;
    _mensagens = pagina->mensagens + _mensagens;
    // Judged by the new page alone, not by the total held: a short page means the beginning was
    // reached, and the button is hidden.
    _temAntigas = pagina->mensagens.size() >= cm::kPagina;
    _redesenhar();
}

// Carries out what a notification asked for: taking over the conversation, or placing the cursor
// in the composer to answer. Both need an account that may reply.
QCoro::Task<> ConversaMensagensView::_pelaNotificacao(bool assumir) {
    const std::shared_ptr<bool> vivo = _vivo;
    // Opened from a notification, the screen may come up before the account is known, so the
    // controller is asked to refresh it once before the permission is tested.
    if (_controle && !_controle->conta()) {
        try {
            co_await _controle->atualizarCaixa();
        } catch (...) {
            // The account list stays as it was; the conversation is shown anyway.
        }
    }
    if (!*vivo || !_podeResponder()) co_return;
    if (assumir && !_siteChatwoot()) co_await _rodar([this] { return _controle->assumir(); });
    // The composer is a member, so the flag is tested again; the branch above may have waited.
    if (!assumir && *vivo) _compositor->focar();
}

// ---- actions ----

void ConversaMensagensView::_avisar(std::exception_ptr erro) {
    // An error that arrives after the session ended is dropped, since it concerns a conversation
    // no longer on screen.
    if (*_vivo && sessaoAtual())
        visual_mensagens::avisarMensagens(this, mensagens_api::textoDoErroDeMensagens(erro));
}

// For click handlers, which cannot wait: the action is started and released, and its failure is
// shown by _rodar.
void ConversaMensagensView::_executarAcao(std::function<QCoro::Task<>()> acao) {
    assincrono::soltar(_rodar(std::move(acao)), u"[mensagens] ação da conversa: "_s);
}

// The single gate for actions: it refuses to start while another runs or without a session, sets
// the flag, waits, reports a failure and clears the flag. The function is taken by value, so it
// lives in this coroutine's frame and its captures last until the action ends.
QCoro::Task<> ConversaMensagensView::_rodar(std::function<QCoro::Task<>()> acao) {
    if (_ocupado || !sessaoAtual()) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    _ocupado = true;
    // Redrawn with the flag set, so the strips and the menu stop offering actions meanwhile.
    _redesenhar();
    try {
        co_await acao();
    } catch (...) {
        if (*vivo) _avisar(std::current_exception());
    }
    if (!*vivo) co_return;
    // The action is over whatever happened to the session meanwhile: a flag left set would
    // keep every action off once the session came back.
    _ocupado = false;
    _redesenhar();
}

namespace {

// The content of a panel under the conversation's custody: empty while the view's session
// does not hold (or, with `responder`, while the person may not answer).
class SobCustodia : public QWidget {
public:
    // The content is reparented by the layout, so this wrapper owns it from here on. It is checked
    // once at construction and then at each change the controller signals; without a controller
    // only the first check happens.
    SobCustodia(ControleConversaMensagens* controle, std::function<bool()> vale, QWidget* conteudo)
        : _vale(std::move(vale)), _dentro(conteudo) {
        auto* c = new QVBoxLayout(this);
        c->setContentsMargins(0, 0, 0, 0);
        c->addWidget(conteudo);
        conferir();
        if (controle) connect(controle, &ControleConversaMensagens::mudou, this, [this] { conferir(); });
    }
    void conferir() {
        // Hides the content without destroying it, so it comes back with what was typed if the
        // condition holds again. The QPointer covers a content widget deleted by someone else.
        if (_dentro) _dentro->setVisible(_vale());
    }

private:
    std::function<bool()> _vale;
    QPointer<QWidget> _dentro;
};

} // namespace

QCoro::Task<> ConversaMensagensView::_escolherEFazer(bool transferencia) {
    // One flow for two lists: transfer targets or people to assign. It fetches the options, shows
    // them in a panel and runs the choice through _rodar. The busy flag is not held while the
    // panel is open.
    const std::shared_ptr<bool> vivo = _vivo;
    QList<QPair<QString, QString>> opcoes; // capability, name
    try {
        if (transferencia) {
            // Held first: a range-for over an awaited temporary is not kept alive across the
            // suspension by every compiler.
            const QList<TransferenciaDaConversa> lista = co_await _controle->transferenciasSite();
            for (const TransferenciaDaConversa& t : lista)
                opcoes << qMakePair(t.capacidade, t.nome);
        } else {
            const QList<PessoaDaConversa> pessoas = co_await _controle->pessoasAtribuicao();
            for (const PessoaDaConversa& p : pessoas)
                if (!p.capacidade.isEmpty())
                    opcoes << qMakePair(p.capacidade,
                                        p.souEu ? p.nome + u" ("_s + idioma::t(u"você"_s) + u")"_s : p.nome);
            // The empty capability names no one: it removes the assignment.
            opcoes << qMakePair(QString(), idioma::t(u"Ninguém (tirar atribuição)"_s));
        }
    } catch (...) {
        if (*vivo) _avisar(std::current_exception());
        co_return;
    }
    // Tested before the panel opens, so that a list fetched for an ended session is not shown.
    if (!*vivo || !sessaoAtual()) co_return;
    QPointer<ConversaMensagensView> eu(this);
    const QString titulo = transferencia ? idioma::t(u"Transferir"_s) : idioma::t(u"Atribuir a alguém"_s);
    const std::optional<QVariant> escolha = co_await largura::abrirPainel(
        this,
        [eu, opcoes, titulo, transferencia](largura::Painel& painel) -> QWidget* {
            auto* lista = new QWidget;
            auto* c = new QVBoxLayout(lista);
            c->addWidget(componentes::rotulo(titulo, "tituloDeDialogo"));
            for (const auto& [cap, nome] : opcoes) {
                auto* b = componentes::botao(componentes::textoDeBotao(nome));
                b->setObjectName((transferencia ? u"opcao-"_s : u"mensagens-atribuir-"_s) + cap);
                // Prefixed: the empty capability ("nobody") would read as a dismissal.
                QObject::connect(b, &QPushButton::clicked, &painel,
                                 [&painel, cap] { painel.fechar(QString(u"cap:"_s + cap)); });
                c->addWidget(b);
            }
            c->addStretch();
            // The wrapper also requires the right to reply, so the options disappear if that right
            // is lost while the panel is open.
            return new SobCustodia(
                eu ? eu->_controle.data() : nullptr,
                [eu] { return eu && eu->sessaoAtual() && eu->_podeResponder(); }, lista);
        },
        largura::OpcoesDoPainel{620, 680, true, std::nullopt, false, true});
    // No value means the panel was dismissed. The session is not tested here because _rodar does
    // it before running the action.
    if (!escolha || !*vivo) co_return;
    // Removes the four characters of "cap:" added by the buttons: "cap:abc" gives "abc", and
    // "cap:" alone gives the empty capability.
    const QString cap = escolha->toString().mid(4);
    co_await _rodar([this, cap, transferencia] {
        return transferencia ? _controle->transferirSite(cap) : _controle->atribuir(cap);
    });
}

namespace {

struct Botao {
    QString valor;
    QString rotulo;
    // Not owned: it points to a string literal that outlives the dialog, or is null for a plain
    // button.
    const char* papel = nullptr;
};

// A small in-window dialog under custody: a title, a text, buttons; answers the value of the
// button pressed, none when dismissed.
QCoro::Task<std::optional<QString>> perguntar(QWidget* tela, ControleConversaMensagens* controle,
                                              std::function<bool()> vale, QString titulo, QString texto,
                                              QList<Botao> botoes, bool emColuna) {
    // The builder copies everything it needs by value, so nothing in it refers back to the
    // caller's arguments while the panel is up.
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        tela,
        [=](largura::Painel& painel) -> QWidget* {
            auto* caixa = new QWidget;
            auto* c = new QVBoxLayout(caixa);
            c->addWidget(componentes::rotulo(titulo, "tituloDeDialogo"));
            if (!texto.isEmpty()) {
                QLabel* t = componentes::rotulo(texto, nullptr);
                t->setWordWrap(true);
                c->addWidget(t);
            }
            // In a column the buttons stack from the top; in a row a stretch comes first and
            // pushes them to the right.
            QBoxLayout* linha = emColuna ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout;
            if (!emColuna) linha->addStretch();
            for (const Botao& b : botoes) {
                QPushButton* p = componentes::botao(b.rotulo, b.papel);
                p->setObjectName(u"escolha-"_s + b.valor);
                QObject::connect(p, &QPushButton::clicked, &painel,
                                 [&painel, v = b.valor] { painel.fechar(v); });
                linha->addWidget(p);
            }
            c->addLayout(linha);
            return new SobCustodia(controle, vale, caixa);
        },
        largura::OpcoesDoPainel{420, 260, true});
    // Dismissal is kept apart from pressing a button. A cancel button still answers its own value,
    // so callers have to compare with the value they want and not just test that there is one.
    if (!r) co_return std::nullopt;
    co_return r->toString();
}

} // namespace

// Opens the gate of _rodar to code outside the view, with the same flag, so such an action and the
// view's own exclude each other.
QCoro::Task<> ConversaMensagensView::rodarAcao(std::function<QCoro::Task<>()> acao) {
    co_await _rodar(std::move(acao));
}

QCoro::Task<std::optional<QString>>
ConversaMensagensView::perguntarSobCustodia(QString titulo, QString texto,
                                            QList<QPair<QString, QString>> botoes) {
    QList<Botao> lista;
    // The last button is drawn as the main one. With cancel and forward, i is 1 for forward, which
    // equals size - 1, so the caller's order decides the emphasis.
    for (int i = 0; i < botoes.size(); ++i)
        lista << Botao{botoes[i].first, botoes[i].second, i == botoes.size() - 1 ? "preenchido" : nullptr};
    QPointer<ConversaMensagensView> eu(this);
    co_return co_await perguntar(
        this, _controle, [eu] { return eu && eu->sessaoAtual(); }, titulo, texto, lista, false);
}

// With responder the content also hides when the person loses the right to reply; without it, only
// the session counts. The returned wrapper takes ownership of the content.
QWidget* ConversaMensagensView::sobCustodia(QWidget* conteudo, bool responder) {
    QPointer<ConversaMensagensView> eu(this);
    return new SobCustodia(
        _controle,
        [eu, responder] { return eu && eu->sessaoAtual() && (!responder || eu->_podeResponder()); },
        conteudo);
}

QCoro::Task<> ConversaMensagensView::_concluirSite() {
    // The reason is asked for before _rodar starts, so an open dialog does not keep other actions
    // blocked; _rodar then checks the session and the flag anew.
    const std::shared_ptr<bool> vivo = _vivo;
    QPointer<ConversaMensagensView> eu(this);
    const std::optional<QString> chave = co_await perguntar(
        this, _controle, [eu] { return eu && eu->sessaoAtual(); }, idioma::t(u"Motivo do encerramento"_s), {},
        {{u"resolvida"_s, idioma::t(u"Resolvida"_s)},
         {u"sem_resposta"_s, idioma::t(u"Sem resposta"_s)},
         {u"outro"_s, idioma::t(u"Outro motivo"_s)}},
        true);
    if (!chave || !*vivo) co_return;
    // Two values are matched by name and the rest falls to outro, so a new button here needs its
    // own branch or it would be recorded as another reason.
    const MotivoConclusaoConversa motivo = *chave == u"sem_resposta" ? MotivoConclusaoConversa::semResposta
                                           : *chave == u"resolvida"  ? MotivoConclusaoConversa::resolvida
                                                                     : MotivoConclusaoConversa::outro;
    co_await _rodar([this, motivo] { return _controle->concluirSite(motivo); });
}

QCoro::Task<> ConversaMensagensView::_bloquearSite() {
    const std::shared_ptr<bool> vivo = _vivo;
    QPointer<ConversaMensagensView> eu(this);
    const std::optional<QString> r = co_await perguntar(
        this, _controle, [eu] { return eu && eu->sessaoAtual(); }, idioma::t(u"Bloquear visitante"_s),
        idioma::t(u"Marcar como spam e silenciar esta sessão por 24 horas?"_s),
        {{u"cancelar"_s, idioma::t(u"Cancelar"_s)}, {u"bloquear"_s, idioma::t(u"Bloquear"_s), "preenchido"}},
        false);
    // Both dismissal and Cancelar differ from this value, so only the confirming button goes on.
    if (r != u"bloquear"_s || !*vivo) co_return;
    co_await _rodar([this] { return _controle->spamSite(); });
}

QCoro::Task<> ConversaMensagensView::_editarEtiquetas() {
    if (!sessaoAtual() || _siteChatwoot()) co_return;
    const std::shared_ptr<bool> vivo = _vivo;
    // A website chat keeps its labels on the conversation record; the other channels in the
    // customer-service state.
    const QStringList atuais = _contaDaTela.startsWith(u"site:")
                                   ? (_conversa ? _conversa->etiquetas : QStringList())
                                   : _controle->operacional().etiquetas;
    QPointer<ConversaMensagensView> eu(this);
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        this,
        [eu, atuais](largura::Painel& painel) -> QWidget* {
            auto* caixa = new QWidget;
            auto* c = new QVBoxLayout(caixa);
            c->addWidget(componentes::rotulo(idioma::t(u"Etiquetas"_s), "tituloDeDialogo"));
            auto* campo = new QLineEdit(atuais.join(u", "_s));
            campo->setObjectName(u"mensagens-etiquetas-campo"_s);
            campo->setPlaceholderText(idioma::t(u"vip, orçamento, pós-venda"_s));
            c->addWidget(campo);
            QLabel* explica = componentes::rotulo(
                idioma::t(u"Separe por vírgula. As regras do Atendente IA podem usar etiquetas."_s), nullptr);
            explica->setWordWrap(true);
            c->addWidget(explica);
            auto* linha = new QHBoxLayout;
            linha->addStretch();
            QPushButton* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
            cancelar->setObjectName(u"cancelar-etiquetas"_s);
            QObject::connect(cancelar, &QPushButton::clicked, &painel, [&painel] { painel.fechar(); });
            linha->addWidget(cancelar);
            QPushButton* salvar = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
            salvar->setObjectName(u"salvar-etiquetas"_s);
            // The field belongs to the same panel as the button, so it exists whenever the click
            // arrives.
            QObject::connect(salvar, &QPushButton::clicked, &painel,
                             [&painel, campo] { painel.fechar(campo->text()); });
            linha->addWidget(salvar);
            c->addLayout(linha);
            // Kept under the view's custody like its other dialogs: a lost session empties it.
            return eu ? eu->sobCustodia(caixa, true) : caixa;
        },
        largura::OpcoesDoPainel{420, 260, true});
    if (!r || !*vivo || !sessaoAtual()) co_return;
    const QStringList etiquetas = cm::etiquetasDoTexto(r->toString());
    try {
        co_await _controle->etiquetar(etiquetas);
    } catch (...) {
        if (*vivo) _avisar(std::current_exception());
    }
}

QCoro::Task<> ConversaMensagensView::_resumir() {
    const std::shared_ptr<bool> vivo = _vivo;
    QString resumo;
    try {
        // The summary is produced before the dialog opens. If it fails, the error is shown and no
        // dialog appears.
        resumo = co_await _controle->resumir();
    } catch (...) {
        if (*vivo) _avisar(std::current_exception());
        co_return;
    }
    if (!*vivo || !sessaoAtual()) co_return;
    QPointer<ConversaMensagensView> eu(this);
    co_await perguntar(
        this, _controle, [eu] { return eu && eu->sessaoAtual(); }, idioma::t(u"Resumir conversa"_s), resumo,
        {{u"fechar"_s, idioma::t(u"Fechar"_s)}}, false);
}

// Turns the menu's identifiers into calls. The identifiers exclude each other, so at most one line
// acts, and an unknown one does nothing. Simple actions go straight to _executarAcao; those that
// ask something first start their own flow, which reaches _rodar or the controller later.
void ConversaMensagensView::_acao(const QString& id) {
    const bool legado = cm::siteLegado(_contaDaTela);
    if (id == u"reabrir") _executarAcao([this] { return _controle->reabrirSite(); });
    if (id == u"devolver" && !_siteChatwoot()) _executarAcao([this] { return _controle->devolver(); });
    if (id == u"assumir" && !_siteChatwoot()) _executarAcao([this] { return _controle->assumir(); });
    // The same entry means two things: a legacy website chat lists transfer targets, and the other
    // accounts list people to assign.
    if (id == u"transferir") assincrono::soltar(_escolherEFazer(legado), u"[mensagens] transferir: "_s);
    if (id == u"concluir") assincrono::soltar(_concluirSite(), u"[mensagens] concluir: "_s);
    if (id == u"etiquetas") assincrono::soltar(_editarEtiquetas(), u"[mensagens] etiquetas: "_s);
    if (id == u"bloquear") assincrono::soltar(_bloquearSite(), u"[mensagens] bloquear: "_s);
}

// Computed at each call from the current state, never stored, and it tolerates a missing
// controller, account or conversation. Both the menu and the check in escolherNoMenu use it, so
// they follow the same rules.
QList<cm::EntradaDoMenu> ConversaMensagensView::entradasDoMenu() const {
    cm::ContextoDasAcoes c;
    c.siteChatwoot = _siteChatwoot();
    c.podeResponder = _podeResponder();
    c.legado = cm::siteLegado(_contaDaTela);
    c.estado = _conversa ? _conversa->estado : QString();
    c.operacional = _controle ? _controle->operacional() : EstadoOperacionalConversa{};
    const std::optional<ContaMensageiro> conta = _controle ? _controle->conta() : std::nullopt;
    return cm::menuDaConversa(c, _ocupado, conta && conta->compartilhada());
}

void ConversaMensagensView::escolherNoMenu(const QString& valor) {
    if (!*_vivo || !sessaoAtual()) return;
    if (valor.startsWith(u"acao:")) {
        if (_ocupado) return;
        // "acao:" has five characters, so "acao:reabrir" becomes "reabrir".
        const QString id = valor.mid(5);
        // The menu may have been opened before the state changed, so the value must still be among
        // the entries offered now; otherwise the click is ignored.
        for (const cm::EntradaDoMenu& e : entradasDoMenu())
            if (e.valor == valor) {
                _acao(id);
                return;
            }
        return;
    }
    if (valor == u"resumir") assincrono::soltar(_resumir(), u"[mensagens] resumir: "_s);
    if (valor == u"nota") _compositor->entrarEmNota();
}

BalaoDeMensagem* ConversaMensagensView::balao(const QString& mensagemId) const {
    // Null when the list holds no row for this message, so callers have to expect that even for a
    // message in the thread. The bubble is found by its object name among the row's direct
    // children.
    QWidget* linha = _lista ? _lista->linha(mensagemId) : nullptr;
    return linha ? linha->findChild<BalaoDeMensagem*>(u"msg-"_s + mensagemId, Qt::FindDirectChildrenOnly)
                 : nullptr;
}

QList<MidiaVisualizavel> ConversaMensagensView::_galeria() const {
    QList<MidiaVisualizavel> r;
    if (!_controle || !_controle->atual() || !_controle->conta()) return r;
    for (const MensagemMsg& m : _mensagens) {
        // Only media that can be looked at go in: messages without a media id, hidden ones, audio
        // and stickers are skipped.
        if (m.midia_id.isEmpty() || m.ocultada || m.tipo == u"audio" || m.tipo == u"sticker") continue;
        // A customer's improper media on a website chat stay out of the gallery.
        if (m.conta_id.startsWith(u"site:") && m.autorEfetivo() == u"visitante" &&
            moderacao_previa::previaImpropriaDoVisitante(m.texto))
            continue;
        MidiaVisualizavel item;
        item.id = m.id;
        item.nome = cm::nomeDoArquivoDaMidia(m);
        // The stored type wins; the file name is used to work one out only when the message
        // carries none.
        item.mime = m.midia_mime.isEmpty() ? cm::mimeDoNome(item.nome) : m.midia_mime;
        QPointer<ControleConversaMensagens> controle = _controle;
        const QString id = m.id;
        // The file is fetched on demand and not while the gallery is built. The item holds the
        // controller weakly and only the message id, so it does not depend on the view or on the
        // message list staying unchanged.
        item.carregar = [controle, id]() -> QCoro::Task<std::optional<QString>> {
            if (!controle || !controle->atual()) co_return std::nullopt;
            const QString caminho = co_await controle->arquivoParaSistema(id);
            // The session may end while the file is being fetched; the path is then withheld.
            if (!controle || !controle->atual()) co_return std::nullopt;
            co_return caminho;
        };
        r << item;
    }
    return r;
}

// ---- drawing ----

void ConversaMensagensView::_redesenhar() {
    // Draws all parts from the members and the controller. It can be called as often as needed,
    // since header, strips, pinned line and thread skip their work when their key is unchanged.
    if (!*_vivo) return;
    const bool sessao = sessaoAtual();
    _pilha->setCurrentIndex(sessao ? 0 : 1);
    // Without a session the parts are left as they are behind the other page; they are brought up
    // to date when the session holds again.
    if (!sessao) return;
    _montarCabecalho();
    _montarFaixas();
    _montarFixada();
    _montarLinha();
    _compositor->definirConversa(_conversa, false);
}

namespace {

// Empties a widget but keeps its layout, which the callers look for and reuse. takeAt hands over
// ownership, so each item is deleted here.
void esvaziar(QWidget* w) {
    if (QLayout* l = w->layout()) {
        while (QLayoutItem* item = l->takeAt(0)) {
            if (QWidget* filho = item->widget()) componentes::tirarDaTela(filho);
            // Goes one nested layout deep, which covers the text columns of the header and of the
            // pinned line. Content nested further down would need another step.
            if (QLayout* sub = item->layout()) {
                while (QLayoutItem* i2 = sub->takeAt(0)) {
                    if (QWidget* f2 = i2->widget()) componentes::tirarDaTela(f2);
                    delete i2;
                }
            }
            delete item;
        }
    }
}

} // namespace

// Anything new shown in the header has to be added to this key, or a change in it will not appear
// until something else changes.
QByteArray ConversaMensagensView::_chaveDoCabecalho() const {
    const tema::Tema& tm = tema::atual();
    const std::optional<ContaMensageiro> conta = _controle->conta();
    const std::shared_ptr<const Mensageiro> mensageiro =
        Mensageiros::de(registros_mensagens::canalDe(_contaDaTela));
    // Stays null when the controller cannot give a port. Its address goes into the key, so a port
    // that appears or is replaced forces a full redraw, which is when the panel gets its place in
    // the row.
    PortaAtendimentoConversa* porta = nullptr;
    try {
        porta = _controle->atendimento();
    } catch (...) {
    }
    // Everything the header is drawn from, the clock included through its subtitle.
    QByteArray k = QByteArray::number(tm.escuro()) + '|' + QByteArray::number(tm.escalaTexto()) + '|' +
                   QByteArray::number(width()) + '|' + QByteArray::number(bool(_opcoes.aoVoltar)) +
                   QByteArray::number(_opcoes.embutida) + '|' + Idioma::codigo().toUtf8() + '|' +
                   QByteArray::number(quintptr(porta)) + '|';
    if (conta) k += json::bytes(CodecJanelaConversa::conta(*conta));
    k += '|';
    if (_conversa) k += json::bytes(CodecJanelaConversa::conversa(*_conversa));
    k += '|';
    k += cm::subtitulo(mensageiro->nome(), conta, _conversa, _controle->operacional(),
                       relogio::agoraMs() / 1000)
             .toUtf8();
    return k;
}

void ConversaMensagensView::_montarCabecalho() {
    // Drawn again only when what it shows changed: a notification that brought nothing new
    // repaints nothing. The customer-service panel still hears the view's values.
    const QByteArray chave = _chaveDoCabecalho();
    if (chave == _cabecalhoDesenhado && _cabecalho->layout()) {
        // Passing no row updates the panel's values and leaves it where it is.
        _montarAtendimento(nullptr);
        return;
    }
    _cabecalhoDesenhado = chave;
    // The customer-service panel keeps its state across redraws: it is taken out, not rebuilt.
    if (_atendimento && _cabecalho->layout()) _cabecalho->layout()->removeWidget(_atendimento);
    esvaziar(_cabecalho);
    const tema::Tema& tm = tema::atual();
    const tema::Cores& cores = tm.cores();
    _cabecalho->setObjectName(u"mensagens-cabecalho"_s);
    _cabecalho->setAttribute(Qt::WA_StyledBackground, true);
    _cabecalho->setStyleSheet(
        u"QWidget#mensagens-cabecalho{background:%1;}"_s.arg(tema::css(cores.containerMaisBaixo)));
    auto* l = static_cast<QHBoxLayout*>(_cabecalho->layout());
    if (!l) {
        l = new QHBoxLayout(_cabecalho);
        l->setContentsMargins(0, 6, 8, 6);
        l->setSpacing(6);
    }
    // The text scale is held between 1 and 2 for the height. At scale 1.5 a wide header gets 56 *
    // 1.5 + 4 = 88 pixels and one under 600 wide gets 60 * 1.5 + 4 = 94; a scale of 3 counts as 2.
    const double escala = std::clamp(tm.escalaTexto(), 1.0, 2.0);
    _cabecalho->setFixedHeight(int((width() >= 600 ? 56 : 60) * escala) + 4);
    // An embedded view has no back button even when a callback was given; a small space takes its
    // place.
    if (!_opcoes.embutida && _opcoes.aoVoltar) {
        QToolButton* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s), _cabecalho);
        voltar->setFixedSize(36, 36);
        connect(voltar, &QToolButton::clicked, this, [f = _opcoes.aoVoltar] { f(); });
        l->addWidget(voltar);
    } else {
        l->addSpacing(12);
    }
    const std::optional<ContaMensageiro> conta = _controle->conta();
    const std::shared_ptr<const Mensageiro> mensageiro =
        Mensageiros::de(registros_mensagens::canalDe(_contaDaTela));
    if (_conversa) {
        auto* avatar = new AvatarDaConversa(40, _cabecalho);
        avatar->definir(_conversa->iniciais(), visual_mensagens::corDoContato(_conversa->chave()),
                        QColor::fromRgba(mensageiro->cor()));
        l->addWidget(avatar);
        l->addSpacing(10);
    }
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    const QString titulo =
        _conversa ? _conversa->nomeComOrigem(conta ? &*conta : nullptr) : mensageiro->nome();
    // Created empty and filled afterwards, because the text is cut using the metrics of the
    // label's own font.
    auto* t = componentes::textoSimples(QString(), tema::Papel::tituloDeLista, cores.naSuperficie, true);
    t->setObjectName(u"mensagens-conversa-nome"_s);
    // Leaves 220 pixels for the avatar and buttons, but never less than 120 for the name: a width
    // of 800 gives 580, and a width of 300 gives 120. The full name stays in the tooltip.
    t->setText(t->fontMetrics().elidedText(titulo, Qt::ElideRight, std::max(120, width() - 220)));
    t->setToolTip(componentes::dicaLiteral(titulo));
    textos->addWidget(t);
    const QString sub = cm::subtitulo(mensageiro->nome(), conta, _conversa, _controle->operacional(),
                                      relogio::agoraMs() / 1000);
    auto* s = componentes::textoSimples(sub, 12, cores.naSuperficieVariante);
    s->setObjectName(u"mensagens-conversa-subtitulo"_s);
    // Narrow headers wrap the subtitle, while from 600 pixels on it is cut to a single line
    // instead.
    s->setWordWrap(width() < 600);
    if (width() >= 600)
        s->setText(s->fontMetrics().elidedText(sub, Qt::ElideRight, std::max(120, width() - 220)));
    s->setToolTip(componentes::dicaLiteral(sub));
    textos->addWidget(s);
    l->addLayout(textos, 1);
    const bool chatwoot = _siteChatwoot();
    if (_contaDaTela.startsWith(u"site:") && !chatwoot) {
        QToolButton* sino = componentes::botaoDeIcone(u"sino"_s, idioma::t(u"Notificações"_s), _cabecalho);
        sino->setObjectName(u"mensagens-notificacoes-site"_s);
        sino->setFixedSize(36, 36);
        connect(sino, &QToolButton::clicked, this,
                [this] { _executarAcao([this] { return _controle->configurarNotificacoesSite(); }); });
        l->addWidget(sino);
    }
    if (chatwoot && _conversa && _conversa->perfil_visitante) {
        QToolButton* perfil = componentes::botaoDeIcone(
            u"conta"_s, envio_chatwoot_textos::textoEnvioSite(u"Dados do visitante"_s), _cabecalho);
        perfil->setObjectName(u"mensagens-perfil-visitante"_s);
        perfil->setFixedSize(36, 36);
        // Copied, because the conversation may be replaced by a later reading while the button
        // still exists.
        const PerfilVisitanteSite p = *_conversa->perfil_visitante;
        QPointer<ConversaMensagensView> eu(this);
        connect(perfil, &QToolButton::clicked, this, [this, p, eu] {
            assincrono::soltar(perfil_visitante_painel::abrirPerfilVisitanteComCustodia(
                                   this, p, _controle, [eu] { return eu && eu->sessaoAtual(); }),
                               u"[mensagens] visitante: "_s);
        });
        l->addWidget(perfil);
    }
    _montarAtendimento(l);
    QToolButton* mais = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Mais"_s), _cabecalho);
    mais->setObjectName(u"mensagens-conversa-menu"_s);
    mais->setFixedSize(36, 36);
    // The menu is built at the click, so its entries reflect the state of that moment. It deletes
    // itself on closing.
    connect(mais, &QToolButton::clicked, this, [this, mais] {
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setStyleSheet(tema::atual().estiloDeMenu());
        for (const cm::EntradaDoMenu& e : entradasDoMenu()) {
            QAction* a = menu->addAction(idioma::t(e.rotulo));
            a->setData(e.valor);
            a->setEnabled(e.ativa);
            a->setObjectName(e.valor.startsWith(u"acao:") ? u"mensagens-acao-"_s + e.valor.mid(5)
                                                          : u"mensagens-menu-"_s + e.valor);
        }
        QPointer<ConversaMensagensView> eu(this);
        // The chosen value goes through escolherNoMenu, which checks the session and the current
        // entries again.
        connect(menu, &QMenu::triggered, this, [eu](QAction* a) {
            if (eu) eu->escolherNoMenu(a->data().toString());
        });
        // Under the view's custody: the menu of a session that ended closes with it.
        if (_controle)
            connect(_controle, &ControleConversaMensagens::mudou, menu, [eu, menu] {
                // The menu is the connection's context, so the connection ends with it and the
                // captured pointer is not used after its deletion.
                if (!eu || !eu->sessaoAtual()) menu->close();
            });
        menu->popup(mais->mapToGlobal(QPoint(0, mais->height())));
    });
    l->addWidget(mais);
}

void ConversaMensagensView::_montarFaixas() {
    const EstadoOperacionalConversa op = _controle->operacional();
    const bool chatwoot = _siteChatwoot();
    const std::shared_ptr<const Mensageiro> mensageiroDaChave =
        Mensageiros::de(registros_mensagens::canalDe(_contaDaTela));
    // Besides the strips' own texts, the key carries the permission, the busy flag and the account
    // kind, because they decide whether the chip offers to hand the conversation back. The strips
    // depend on the clock, so their text can change with no new message.
    QByteArray chave = QByteArray::number(tema::atual().escuro()) + '|' +
                       json::bytes(CodecJanelaConversa::operacional(op)) + '|' +
                       QByteArray::number(chatwoot) + QByteArray::number(_podeResponder()) +
                       QByteArray::number(_ocupado) + '|' + cm::motivoDaPassagem(op, chatwoot).toUtf8();
    for (const cm::Faixa& f : cm::faixas(*mensageiroDaChave, _conversa, op, relogio::agoraMs() / 1000))
        chave += '|' + f.chave.toUtf8() + '=' + f.texto.toUtf8() + QByteArray::number(int(f.fundo)) +
                 f.icone.toUtf8();
    if (chave == _faixasDesenhadas && _faixas->layout()) return;
    _faixasDesenhadas = chave;
    esvaziar(_faixas);
    auto* c = static_cast<QVBoxLayout*>(_faixas->layout());
    if (!c) {
        c = new QVBoxLayout(_faixas);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(0);
    }
    if (op.precisa) {
        // Left empty when the person may not reply, an action is running or the account is a
        // Chatwoot site; the chip is still shown with its reason.
        std::function<void()> devolver;
        if (!chatwoot && _podeResponder() && !_ocupado)
            devolver = [this] { _executarAcao([this] { return _controle->devolver(); }); };
        c->addWidget(new ChipPrecisaDeVoce(cm::motivoDaPassagem(op, chatwoot), std::move(devolver), _faixas));
    }
    const std::shared_ptr<const Mensageiro> mensageiro =
        Mensageiros::de(registros_mensagens::canalDe(_contaDaTela));
    const tema::Cores& cores = tema::atual().cores();
    for (const cm::Faixa& f : cm::faixas(*mensageiro, _conversa, op, relogio::agoraMs() / 1000)) {
        auto* linha = new QFrame(_faixas);
        linha->setObjectName(f.chave.isEmpty() ? u"mensagens-faixa-janela"_s : f.chave);
        // The rule is tied to the frame's object name, so the background does not spread to the
        // icon and the text inside it.
        linha->setStyleSheet(
            u"QFrame#%1{background:%2;}"_s.arg(linha->objectName(), tema::css(fundoDaFaixa(f.fundo))));
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(12, 6, 12, 6);
        const QString icone = f.icone == u"edit_note"       ? u"editar"_s
                              : f.icone == u"timer"         ? u"relogio"_s
                              : f.icone == u"support_agent" ? u"atendente"_s
                                                            : u"info"_s;
        h->addWidget(componentes::iconeFixo(icone, cores.naSuperficie, 16), 0, Qt::AlignTop);
        auto* t = componentes::textoSimples(f.texto, 12.5, cores.naSuperficie);
        t->setObjectName(u"texto-da-faixa"_s);
        t->setWordWrap(true);
        h->addWidget(t, 1);
        c->addWidget(linha);
    }
    // With neither chip nor strips the container is hidden and takes no height.
    _faixas->setVisible(c->count() > 0);
}

void ConversaMensagensView::_montarFixada() {
    // The width is part of the key because the preview is cut to fit it: a resize has to cut it
    // again.
    QByteArray chave = QByteArray::number(tema::atual().escuro()) + '|' + QByteArray::number(width()) + '|';
    if (_fixada) chave += json::bytes(CodecJanelaConversa::mensagem(*_fixada));
    if (chave == _fixadaDesenhada && _fixadaLinha->layout()) return;
    _fixadaDesenhada = chave;
    esvaziar(_fixadaLinha);
    auto* h = static_cast<QHBoxLayout*>(_fixadaLinha->layout());
    if (!h) {
        h = new QHBoxLayout(_fixadaLinha);
        h->setContentsMargins(12, 4, 8, 4);
    }
    // A pinned message whose content is hidden is treated like no pin, so its preview does not
    // show up here.
    const bool mostrar = _fixada && !_fixada->conteudoOcultado();
    _fixadaLinha->setVisible(mostrar);
    if (!mostrar) return;
    _fixadaLinha->setObjectName(u"mensagens-fixada-local"_s);
    const tema::Cores& cores = tema::atual().cores();
    h->addWidget(componentes::iconeFixo(u"fixar"_s, cores.naSuperficieVariante, 18));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    textos->addWidget(
        componentes::textoSimples(acoes_conversa_textos::textoAcaoMensagem(u"Fixada neste aparelho"_s), 11,
                                  cores.naSuperficieVariante));
    auto* previa = componentes::rotuloDeTexto(QString(), _fixadaLinha);
    // Keeps 120 pixels for the icon, the button and the margins, with 120 as the smallest text
    // width: a width of 400 leaves 280.
    previa->setText(
        previa->fontMetrics().elidedText(_fixada->previa(), Qt::ElideRight, std::max(120, width() - 120)));
    textos->addWidget(previa);
    h->addLayout(textos, 1);
    QToolButton* tirar = componentes::botaoDeIcone(
        u"fechar"_s, acoes_conversa_textos::textoAcaoMensagem(u"Desafixar neste aparelho"_s), _fixadaLinha);
    tirar->setFixedSize(28, 28);
    connect(tirar, &QToolButton::clicked, this,
            [this] { _executarAcao([this] { return _controle->fixar({}); }); });
    h->addWidget(tirar);
}

BalaoDeMensagem* ConversaMensagensView::_construirBalao(const MensagemMsg* mensagem,
                                                        const MensagemMsg* citada, bool inicia,
                                                        bool encaminha, bool reage, bool verificar) {
    // The pointer must not be null, while citada may be. Both point into _mensagens and are used
    // only during this call: what the bubble keeps is copied, since the next reading replaces that
    // list.
    const MensagemMsg& m = *mensagem;
    const std::optional<ContaMensageiro> conta = _controle->conta();
    const bool pode = _podeResponder();
    const QString fixadaId = _conversa ? _conversa->fixada_local : QString();
    EntradasDoBalao e;
    e.controle = _controle;
    e.mensagem = m;
    if (citada) e.citada = *citada;
    e.conta = conta;
    e.nomeDoContato = _conversa ? _conversa->nome() : QString();
    e.contaLumora = _controle->alvo().contaLumora;
    e.iniciaBloco = inicia;
    e.fixada = m.id == fixadaId;
    e.fabricaDeTocador = _opcoes.fabricaDeTocador;
    // The callbacks live in the bubble, so they hold the view weakly along with their own copies
    // of the message or its id.
    QPointer<ConversaMensagensView> eu(this);
    if (!m.interna && !m.conteudoOcultado()) {
        const QString id = m.id;
        // The direction of the toggle is fixed when the bubble is built. That works because the
        // pinned state is in the bubble's key: a change of pin produces a new bubble with the
        // opposite action.
        const bool jaFixada = e.fixada;
        e.aoFixar = [eu, id, jaFixada] {
            if (eu)
                eu->_executarAcao(
                    [eu, id, jaFixada] { return eu->_controle->fixar(jaFixada ? QString() : id); });
        };
    }
    const bool deFora = m.conteudoOcultado();
    // Replying needs permission and a visible, non-internal message. The internal note is offered
    // on top of that only for shared accounts.
    if (pode && !m.interna && !deFora) {
        e.aoResponder = [eu, m] {
            if (eu) eu->_compositor->responder(m);
        };
        if (conta && conta->compartilhada())
            e.aoNotaInterna = [eu] {
                if (eu) eu->_compositor->entrarEmNota();
            };
    }
    // The three decisions below were already made in _montarLinha, where they also entered the
    // row's key, so the callbacks and the key agree.
    if (encaminha)
        e.aoEncaminhar = [eu, m] {
            if (eu) assincrono::soltar(eu->encaminhar(m), u"[mensagens] encaminhar: "_s);
        };
    if (reage) {
        e.aoReagir = [eu, m] {
            if (eu) assincrono::soltar(eu->reagir(m), u"[mensagens] reagir: "_s);
        };
        e.aoEscolherReacao = [eu, m](const QString& emoji) {
            if (eu) assincrono::soltar(eu->enviarReacao(m, emoji), u"[mensagens] reagir: "_s);
        };
    }
    if (verificar) {
        const QString id = m.id;
        e.aoVerificarEnvio = [eu, id] {
            if (eu) eu->_executarAcao([eu, id] { return eu->_controle->verificarEnvio(id); });
        };
    }
    return new BalaoDeMensagem(std::move(e));
}

void ConversaMensagensView::_montarLinha() {
    // Until the first reading is applied the spinner stands in for the list, so an unread thread
    // is not shown as an empty one.
    _carregando->setVisible(!_carregou);
    _lista->setVisible(_carregou);
    if (!_carregou) return;

    const std::optional<ContaMensageiro> conta = _controle->conta();
    const bool pode = _podeResponder();
    const bool chatwoot = _siteChatwoot();
    const QString nomeDoContato = _conversa ? _conversa->nome() : QString();
    const QString fixadaId = _conversa ? _conversa->fixada_local : QString();
    const QString contaLumora = _controle->alvo().contaLumora;
    const std::shared_ptr<const Mensageiro> mensageiro =
        Mensageiros::de(registros_mensagens::canalDe(_contaDaTela));
    // Maps an id to its position, so that finding quoted messages does not search the whole list
    // for each row. Should an id repeat, the later position wins.
    QHash<QString, int> porId;
    porId.reserve(_mensagens.size());
    for (int i = 0; i < _mensagens.size(); ++i)
        porId.insert(_mensagens[i].id, i);

    // What someone is doing now, drawn under the newest message (the inbox drops an entry
    // whose time ran out, and tells).
    const EstadoOperacionalConversa op = _controle->operacional();
    std::optional<AtividadeDaConversa> atividade;
    if (const QString texto = cm::atividadeAoVivo(op, relogio::agoraMs() / 1000); !texto.isEmpty())
        atividade = AtividadeDaConversa{texto, cm::atividadeDaIa(op)};

    // First what each row is drawn from; when the whole thread is drawn from the same, it
    // stays as it is (no widget is touched, nothing is laid out or painted again).
    QList<LinhaDoFio> linhas;
    linhas.reserve(_mensagens.size());
    QList<ItemDaConversa> itens;
    itens.reserve(_mensagens.size());
    // Starts with what affects the thread as a whole; the rows' keys are appended in the loop, one
    // after each line break.
    QByteArray chaveDaLinha = QByteArray::number(tema::atual().escuro()) + QByteArray::number(_temAntigas) +
                              '|' + (_primeiraNaoLida ? _primeiraNaoLida->toUtf8() : QByteArray()) + '|' +
                              QByteArray::number(_naoLidasAoAbrir) + '|' + nomeDoContato.toUtf8() + '|' +
                              contaLumora.toUtf8() + '|';
    if (conta) chaveDaLinha += json::bytes(CodecJanelaConversa::conta(*conta));
    if (atividade) chaveDaLinha += '|' + atividade->texto.toUtf8() + (atividade->ia ? "|ia" : "|-");
    // Reactions depend on the reply window, so when it closes the rows' keys change and the
    // bubbles are rebuilt without them.
    const bool janelaAberta = _conversa && _conversa->janelaS() > 0;
    std::optional<ItemDaConversa> anterior;
    for (const MensagemMsg& m : _mensagens) {
        ItemDaConversa item;
        item.mensagemId = m.id;
        const QString autor = m.autorEfetivo();
        // Visitors are told apart by the conversation and the other authors by por_id. In
        // conversation "c9" a visitor becomes "visitante:c9", and two team members of the same
        // kind still get different ids.
        item.autorId = autor + u':' + (autor == u"visitante" ? _conversaDaTela : m.por_id);
        item.criadaEm = QDateTime::fromSecsSinceEpoch(m.ts);
        item.minha = autor != u"visitante";
        item.sistema = m.interna;
        LinhaDoFio l;
        // Compared with the row just before it, so the order of _mensagens matters; the first row
        // has no predecessor.
        const bool inicia = conversa_entre_pessoas::iniciaBloco(item, anterior);
        anterior = item;
        // -1 stands for no quote, and also for a quoted message that is not among those loaded. If
        // the third row answers the first, the value is 0. Loading an older page can turn -1 into
        // a position, and the preview then changes the key.
        l.citada = m.responde_a.isEmpty() ? -1 : porId.value(m.responde_a, -1);
        // Only an unfinished or unconfirmed send can be checked, and only on a Chatwoot site by
        // someone who may reply.
        l.verificar = chatwoot && pode && (m.status == u"sending" || m.status == u"uncertain");
        l.encaminha = pode && mensageiro->podeEncaminhar(m);
        l.reage = conta && mensageiro->podeReagir(*conta, m) && janelaAberta;
        l.chave = chaveDoBalao(m, inicia, m.id == fixadaId,
                               l.citada >= 0 ? _mensagens[l.citada].previa() : QString(), pode, l.verificar);
        l.chave += l.encaminha ? "|e" : "|-";
        l.chave += l.reage ? "r" : "-";
        chaveDaLinha += '\n';
        chaveDaLinha += l.chave;
        linhas << std::move(l);
        itens << std::move(item);
    }
    // Returning here leaves the list untouched, so any new input to the drawing has to be in the
    // key.
    if (chaveDaLinha == _linhaDesenhada) return;
    _linhaDesenhada = std::move(chaveDaLinha);
    // Stored before definir is called, because the builder and the signature below read this
    // member and the list may call them at once.
    _linhasDoFio = std::move(linhas);
    if (QWidget* topo = _anteriores->parentWidget()) topo->setVisible(_temAntigas);

    // The list asks for the bubbles it shows, and for what they are drawn from to tell which
    // of those it holds are still right; nothing once the screen is closing (its lists go
    // before the list does).
    QPointer<ConversaMensagensView> eu(this);
    // The QPointer alone is not enough: it is cleared only when the base class is destroyed, after
    // the view's own members are gone, while this flag is already false at the start of the
    // destructor.
    const std::shared_ptr<bool> vivo = _vivo;
    // Row i must match in _linhasDoFio and _mensagens, which are filled in the same order. The
    // bounds are tested on both, since the messages can be replaced before the rows are computed
    // again.
    const auto construtor = [eu, vivo](int i, bool inicia) -> QWidget* {
        if (!*vivo || !eu || !eu->_controle || i < 0 || i >= eu->_linhasDoFio.size() ||
            i >= eu->_mensagens.size())
            return nullptr;
        const LinhaDoFio& l = eu->_linhasDoFio[i];
        const MensagemMsg* citada =
            l.citada >= 0 && l.citada < eu->_mensagens.size() ? &eu->_mensagens[l.citada] : nullptr;
        return eu->_construirBalao(&eu->_mensagens[i], citada, inicia, l.encaminha, l.reage, l.verificar);
    };
    // Gives the list the row's key as text; a bubble it already holds can stay while this value is
    // the same.
    const auto assinatura = [eu, vivo](int i) -> QString {
        if (!*vivo || !eu || i < 0 || i >= eu->_linhasDoFio.size()) return {};
        return QString::fromUtf8(eu->_linhasDoFio[i].chave);
    };
    _lista->definir(std::move(itens), construtor, assinatura, _primeiraNaoLida, int(_naoLidasAoAbrir),
                    atividade);
}

AtendimentoDaConversa* ConversaMensagensView::atendimento() const {
    return _atendimento.data();
}

// Ties the composer's current text field to the shared text object. It can be called repeatedly:
// the same field is left alone, and a different one first loses the old connection so that its
// predecessor no longer writes to the text.
void ConversaMensagensView::_ligarCampo() {
    QPlainTextEdit* campo = _compositor ? _compositor->campo() : nullptr;
    if (!_textoDoCompositor || campo == _campoLigado.data()) return;
    disconnect(_ligacaoDoCampo);
    _campoLigado = campo;
    if (!campo) return;
    // The field's present text is copied once, because the connection below reports only later
    // changes.
    _textoDoCompositor->definirDoEditor(campo->toPlainText());
    _ligacaoDoCampo = connect(campo, &QPlainTextEdit::textChanged, _textoDoCompositor, [this, campo] {
        if (_textoDoCompositor) _textoDoCompositor->definirDoEditor(campo->toPlainText());
    });
}

void ConversaMensagensView::_montarAtendimento(QHBoxLayout* linha) {
    PortaAtendimentoConversa* porta = nullptr;
    try {
        // A controller that throws here is treated like one without a port, so the header is drawn
        // without the panel.
        porta = _controle ? _controle->atendimento() : nullptr;
    } catch (...) {
        porta = nullptr;
    }
    if (!porta) return;
    if (!_textoDoCompositor) {
        _textoDoCompositor = new TextoDoCompositor(this);
        connect(_textoDoCompositor, &TextoDoCompositor::mudou, this, [this] {
            _ligarCampo();
            QPlainTextEdit* campo = _compositor ? _compositor->campo() : nullptr;
            // Equal texts stop here. Without this test, text coming from the field would be
            // written back into it, and setPlainText would move the cursor while the person types.
            if (!campo || campo->toPlainText() == _textoDoCompositor->texto()) return;
            campo->setPlainText(_textoDoCompositor->texto());
            // setPlainText puts the cursor at the start; it goes to the end so that typing
            // continues after the inserted text.
            campo->moveCursor(QTextCursor::End);
        });
    }
    _ligarCampo();
    QPointer<ConversaMensagensView> eu(this);
    AtendimentoDaConversa::Parametros p{.conta = _contaDaTela,
                                        .contato = _conversaDaTela,
                                        .porta = porta,
                                        .campo = _textoDoCompositor,
                                        .nota = _compositor && _compositor->modoNota(),
                                        .podeResponder = _podeResponder(),
                                        .aoMencionar =
                                            [eu](const QString& id, const QString&) {
                                                // Each mentioned id is kept once, so mentioning the
                                                // same person twice leaves a single entry.
                                                if (eu && !eu->_mencoes.contains(id)) eu->_mencoes << id;
                                            },
                                        .aoLimparMencoes =
                                            [eu] {
                                                if (eu) eu->_mencoes.clear();
                                            }};
    // An existing panel receives new values and keeps its own state. It is created only the first
    // time a port is available.
    if (_atendimento)
        _atendimento->atualizar(std::move(p));
    else
        _atendimento = new AtendimentoDaConversa(std::move(p), _cabecalho);
    // A row is passed only by a full header redraw, which took the panel out of the layout
    // beforehand; here it goes back in at the point reached, before the menu button.
    if (linha) linha->addWidget(_atendimento);
}
