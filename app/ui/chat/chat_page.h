#pragma once

// The home chat page of the main window (and of a floating chat window, with its floating
// flag): the conversation's history and the composer's prompt state (`EstadoDoCompositor`,
// with the one road a prompt takes to the central state), with the page's own blocks on
// sending (the learning guide's) and notices. It follows a
// streaming answer to its end until the person scrolls away.
//
// The history is a column of message views that come from one row builder; the composer is
// the one composer component (`CompositorDaConversa`), following the open conversation.
//
// Not yet: side panels other than tasks, library, terminal, browser, file, image and document
// viewers, in-app previews, the companion column, the notices inbox and most rail pages do not
// exist.

#include "aprender/aprender_lumora.h"
#include "core/app_state/servicos.h"
#include "core/conversas/conversa_entre_pessoas.h"
#include "core/fila_prompts/anexos.h"
#include "core/fila_prompts/previsao_da_fila.h"
#include "core/registros/models.h"
#include "core/turno/contexto_mencionado.h"
#include "ui/chat/caixa_do_compositor.h"
#include "ui/chat/guarda_da_tela.h"
#include "ui/chat/servicos_do_chat.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AjustesDaConversa;
class ChatIndisponivel;
class ConversaAberta;
class FilaDeEnvio;
class ListaDeConversas;
class MotorDoTurno;
class SessoesDoTurno;
class PlanoDaConversa;
class Provedores;
class Religador;
class SessaoDaConta;
class ConversationDrawer;
class GuiaNoChat;
namespace sinapse_page {
class SinapseNoChat;
}
class MascoteFlutuante;
class LumoraRail;
class PalcoDasTelas;
class ConvitesDeChat;
class FaixaDeTrabalhoView;
struct SugestaoDeChat;
struct EntradasDaSanfona;
class LinhaDoHistoricoView;
class ListaDeMensagens;
class MensagemViva;
class MioloDaConversa;
class EntradaComMencoes;
class MessageView;
class PreparoDeAnexos;
class QHBoxLayout;
class QLabel;
class QResizeEvent;
class QShowEvent;
class QToolButton;
class QVBoxLayout;
class TelaVazia;
namespace relogio {
class Temporizador;
}

// Where the conversation list goes: beside the chat (300 wide), collapsed (the header
// offers to show it again), or, on a narrow or floating window, in a drawer opened from
// the app bar.
enum class ModoLateral { fixa, recolhida, oculta };

// The message ids once seen in a final visual state: such a row never looks like it is
// streaming again. One per page (or panel), for the conversation it shows: the set grows while
// that conversation is shown and starts anew with the next one's rows (kept for every
// conversation shown, a long session's ids would pile up).
class EstadoVisualMonotonicoDaConversa {
public:
    // Whether the row must be drawn as streaming; `ehAViva` tells whether the message is
    // the one the live session streams.
    bool estaTransmitindo(const Message& mensagem, bool ehAViva);
    bool viuFinal(const QString& id) const { return _finais.contains(id); }
    // Moves on whenever what was seen is forgotten (another conversation's message came).
    quint64 geracao() const { return _geracao; }

private:
    QString _conversa;
    QSet<QString> _finais;
    quint64 _geracao = 0;
};

namespace chat_page {

// The welcome of a returning person: "Bem-vindo de volta, <name>!" (the name trimmed, runs of
// blanks made one space), or none without a name.
std::optional<QString> mensagemBoasVindas(const std::optional<QString>& nome);

// `atual` continues the visual answer of `anterior`: both assistant messages, neither
// "failed", "blocked" nor "cancelled", the same model when both name one, the same local
// day.
bool continuaRespostaVisual(const Message* anterior, const Message& atual);
// The non-empty texts of the answer group that ends at `indice`, joined by a blank line.
QString textoDaRespostaVisual(const QList<Message>& mostradas, int indice);
// The copy of a message to show when a stored and a live copy exist.
Message mensagemMaisAvancadaVisual(const Message& guardada, const Message& viva);

// The list's place for a window `largura` wide: from 900 beside the chat (collapsed when
// the person collapsed it), narrower in a drawer; a floating window always uses the drawer's
// form.
ModoLateral modoLateral(double largura, bool recolhida, bool flutuante);
// Screens open inside the layout whenever the list has a side area.
bool hospedaTelas(ModoLateral modo, bool flutuante, double largura);
// A title for the narrow app bar: trimmed, runs of blanks made one space, cut to 23 code
// points and "…" when longer than 24 (a character outside the basic plane counts once).
QString tituloCurtoMobile(const QString& titulo);
// The tint of a mode: ZU mode green, else a conversation in code mode blue, else none.
std::optional<QColor> acentoDoChat(bool zu, bool codigo);
// `cor` laid over `fundo` at `opacidade`.
QColor misturar(const QColor& cor, double opacidade, const QColor& fundo);
// A conversation dragged over the chat opens beside it: not the open one, not one already
// beside it, and only while there is room under the ceiling.
bool aceitaNoMosaico(const QString& id, const QString& aberta, const QStringList& mosaico, int teto);
// The header's queue counter: "3/15"; none for an empty queue.
std::optional<QString> contadorDaFila(int naFila, int limite);

// What a row reads of the message shown above it: the turn divider and the day separator
// (its role and time) and the row's signature (its id and author). A row keeps this rather
// than a copy of that message, which its own row already holds.
struct AcimaDaLinha {
    AcimaDaLinha() = default;
    explicit AcimaDaLinha(const Message& mensagem);
    QString id;
    QString role;
    qint64 createdAt = 0;
    QString autorId; // of its "autor" part; empty when it has none
};

// One row of the history.
struct LinhaDoHistorico {
    Message mensagem;
    std::optional<AcimaDaLinha> anterior; // of the message shown above, none for the first row
    bool compartilhada = false;           // the conversation is shared with a team
    bool transmitindo = false;
    bool continuacao = false; // continues the previous assistant message
    bool fimDoGrupo = true;   // last message of its answer group
    QString textoDoGrupo;     // the group's text, on its last message
    bool iniciaBloco = true;  // starts a new visual block of the timeline
    bool podeParar = false;   // the row offers to stop its streaming answer (a mosaic panel's)
    // Changes whenever what the message element shows changes: its status, text, update
    // time, rating, actions, place in its answer group, the author of it and of the
    // previous message, the four display preferences, the theme and the language. A
    // streaming row is built again whatever its signature. The preferences are read in `store`.
    QString assinatura(const Store& store = servicos::store()) const;
};

// What a row holds besides its message: the turn divider, the day separator (its
// instant), the action accordion (a task run or a real file edit) and the card of a plan
// that stands in for the answer's text. A conversation shared with a team has neither
// divider nor separator.
struct PartesDaLinha {
    bool divisor = false;
    std::optional<qint64> separador;
    bool sanfona = false;
    bool plano = false;
};
PartesDaLinha partesDaLinha(const LinhaDoHistorico& linha);

// The action accordion of a row of conversation `conversaId`, whose project is the one
// named `nomeDoProjeto` (none when blank or unknown): the signature of what it shows, which
// changes whenever its actions or their output, the task run, the project, the theme or the
// language change, and, given `entradas`, its inputs with the checkpoint cards wired to
// `servicos`. The caller adds what opens its own panels (tasks, the project). Without
// `servicos`, the project is looked up in `projetos`.
QString sanfonaDaLinha(const LinhaDoHistorico& linha, const QString& conversaId, const QString& nomeDoProjeto,
                       const Projetos& projetos = servicos::projetos());
QString sanfonaDaLinha(const LinhaDoHistorico& linha, const QString& conversaId, const QString& nomeDoProjeto,
                       const ServicosDoChat& servicos, EntradasDaSanfona& entradas);

// What the rows of the open conversation are made of: its stored messages, whether it is
// shared with a team, its live answer and the id of the message that streams, and the
// signed-in account (whose prompts are "mine").
struct EntradasDoHistorico {
    std::optional<QString> conversaId;
    QList<Message> mensagens;
    bool compartilhada = false;
    std::optional<Message> viva;
    std::optional<QString> transmitindo;
    QString minhaConta;
};

// The rows of the open conversation: its stored messages with the live answer put in,
// queued prompts left out (outside chats shared with a team), only prompts and answers.
QList<LinhaDoHistorico> linhasDoHistorico(const EntradasDoHistorico& entradas,
                                          EstadoVisualMonotonicoDaConversa& monotonico);

// The rows of one open conversation kept from one rebuild to the next: a rebuild computes
// again only the rows whose message, the message above, or a message of their answer group
// changed (a message is unchanged when every field holds the same value or the same shared
// object), and makes no new copy of the others. The rows always equal what
// linhasDoHistorico gives for the same inputs.
class LinhasLembradas {
public:
    // The rows for `entradas`; another conversation, sharing or account starts afresh.
    const QList<LinhaDoHistorico>& montar(const EntradasDoHistorico& entradas,
                                          EstadoVisualMonotonicoDaConversa& monotonico);
    // The rows of the last build; the live answer's row may be brought up to date in place.
    QList<LinhaDoHistorico>& linhas() { return _linhas; }
    const QList<LinhaDoHistorico>& linhas() const { return _linhas; }
    // How many rows the last build computed afresh (the others were kept).
    qsizetype refeitas() const { return _refeitas; }

private:
    QList<LinhaDoHistorico> _linhas;
    // Per row: its author and local time, read once per message.
    QList<ItemDaConversa> _itens;
    std::optional<QString> _conversaId;
    bool _compartilhada = false;
    QString _minhaConta;
    qsizetype _refeitas = 0;
    // The streaming state the last build asked, as it stood then.
    const EstadoVisualMonotonicoDaConversa* _monotonico = nullptr;
    quint64 _geracaoDoMonotonico = 0;
};

// The one builder of a history row: the message view with the row's place in its answer
// group and the context the page reads for it. Given `vista`, that row is built again.
MessageView* construirLinha(const LinhaDoHistorico& linha, const ServicosDoChat& servicos,
                            MessageView* vista = nullptr);
// What a row's message asks for (an action, or one chosen from its menu; `servicos` tell whether
// its conversation is shared, `servicos` whose pins it changes) goes to `agir` while
// `dono` lives, and its "Entrar" opens the sign-in dialog; `etiqueta` heads the log line of a
// failure.
void ligarAcoesDaLinha(MessageView* vista, QObject* dono, const ServicosDoChat& servicos,
                       std::function<QCoro::Task<>(Message, QString)> agir, const QString& etiqueta);

} // namespace chat_page

class ChatPage : public QWidget {
    Q_OBJECT
public:
    explicit ChatPage(bool flutuante = false, ServicosDoChat servicos = {}, QWidget* pai = nullptr);
    ~ChatPage() override;
    bool flutuante() const { return _flutuante; }
    // The services the page and what it builds read and drive.
    const ServicosDoChat& servicos() const { return _servicos; }
    // The conversation list beside the chat (none in a floating window).
    QWidget* lateral() const { return _lateral; }

    // ---- The frame: list, rail, app bar and header by the window's width

    ModoLateral modoLateral() const { return _modo; }
    bool lateralRecolhida() const { return _lateralRecolhida; }
    LumoraRail* trilho() const { return _trilho; }
    QWidget* barraDoApp() const { return _barraDoApp; }
    QWidget* cabecalho() const { return _cabecalho; }
    PalcoDasTelas* palco() const { return _palco; }
    // The drawer of a narrow window while it is open.
    ConversationDrawer* gavetaAberta() const;
    GuiaNoChat* guia() const { return _guia; }
    QToolButton* botaoDoFim() const { return _botaoDoFim; }
    // Shares the open conversation by link, after the person confirms: the link's panel
    // copies it or takes it down.
    QCoro::Task<> _compartilhar();

    // ---- State kept between rebuilds (read by the composer and by tests)

    // The composer's prompt state (text, attachments, a waiting send) and its send road.
    EstadoDoCompositor* estadoDoCompositor() const { return _estado; }
    EntradaComMencoes* controlador() const { return _controlador; }
    PreparoDeAnexos* preparo() const { return _estado->preparo(); }
    const QList<ContentPart>& anexos() const { return _estado->anexos(); }
    const std::optional<EstadoDoCompositor::EnvioPendente>& pendente() const { return _estado->pendente(); }
    bool preparandoMencoes() const { return _estado->preparandoMencoes(); }
    bool seguindoFim() const { return _seguindoFim; }
    EstadoVisualMonotonicoDaConversa& monotonico() { return _monotonico; }
    ListaDeMensagens* historico() const { return _historico; }
    CompositorDaConversa* compositor() const { return _compositor; }
    bool boasVindasMostradas() const { return _boasVindasMostradas; }
    const RascunhoDoGuia& rascunhoDoGuia() const { return _rascunhoDoGuia; }
    ChatIndisponivel* indisponivel() const { return _indisponivel; }
    ConvitesDeChat* convites() const { return _convites; }
    FaixaDeTrabalhoView* faixa() const { return _faixa; }
    // The screen shown while the conversation has no visible message.
    TelaVazia* telaVazia() const { return _vazio; }
    // How many rows the row builder made since the page was created.
    int linhasConstruidas() const { return _linhasConstruidas; }
    // How many times every row was brought up to date, and how many times only the streaming
    // answer's row was (a reveal step that changed nothing else), since the page was created.
    int historicosMontados() const { return _historicosMontados; }
    int atualizacoesDaRespostaViva() const { return _atualizacoesDaViva; }
    // How many changes asked for the rows to be rebuilt; the requests made in one turn of the
    // event loop share one rebuild, at the start of the next turn.
    int historicosPedidos() const { return _historicosPedidos; }
    // How many rows the last rebuild computed afresh (the others were kept as they were).
    qsizetype linhasRefeitas() const { return _lembradas.refeitas(); }
    // How many rebuilds handed the list a new list of keys (another row, a row gone, another order).
    int chavesDefinidas() const { return _chavesDefinidas; }
    bool historicoPendente() const { return _historicoPendente; }
    // The rebuild asked for in this turn, done now (nothing when none is waiting).
    void montarHistoricoPendente();

    // ---- Actions

    // The send road; `enfileirar` puts the prompt in the queue even when the conversation
    // is free.
    QCoro::Task<> send(bool enfileirar);
    // What a message view asks for, by action name (see message_view::acao*); nothing
    // unless the message belongs to the open conversation.
    QCoro::Task<> messageActionParaTeste(Message mensagem, QString acao);
    void openSettings();
    // Hands picked, pasted or dropped files to the preparation (same account check).
    // `aindaValido` absent: the same local account while the page is shown.
    void receberArquivosParaTeste(const QList<ArquivoEscolhido>& arquivos,
                                  std::function<bool()> aindaValido = {});
    // Dropped or pasted files: also dropped when another conversation is open by then.
    void receberSoltosParaTeste(const QList<ArquivoEscolhido>& arquivos);
    // Content shared into the app: a conversation with messages gives way to a new (or the
    // empty) one; the parts join the ready attachments and the text the composer. Nothing is sent.
    QCoro::Task<> chegouCompartilhadoParaTeste(QString texto, QList<ContentPart> partes);

Q_SIGNALS:
    // A notice was shown (its text and whether it took the error colour).
    void avisou(const QString& texto, bool erro);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    // Applies the frame's mode, and a chat that comes into view takes the keyboard in its composer.
    void showEvent(QShowEvent* evento) override;

private:
    void _montar();
    // Once the page in front is gone, the composer takes the keyboard unless the person is
    // typing in another field of the window.
    void _tomarOTeclado();
    // Places the chat column in the frame (chat_page_moldura.cpp).
    void _montarMoldura(QWidget* coluna);
    void _aplicarModo();
    void _montarTrilho();
    void _atualizarMoldura();
    QWidget* _montarBarraDoApp();
    QWidget* _montarCabecalho();
    QList<QWidget*> _acoesDoCabecalho();
    QString _assinaturaDaMoldura() const;
    // What the app bar and the header are built from (the rest is updated in place).
    QString _assinaturaDaEstruturaDaMoldura() const;
    void _atualizarConteudoDaMoldura();
    // The go-to-the-end button shows while the person reads back.
    void _atualizarBotaoDoFim();
    void _estilizarBotaoDoFim();
    // What the composer is handed: the page's prompt state and its actions.
    CompositorDaConversa::Entradas _entradasDoCompositor();
    void _aoMudarTema();
    void _onState();
    // A turn started or ended somewhere: the rows are built again.
    void _aoMudarMotor();
    // The open conversation's live answer changed: its rows are rebuilt and the view follows the
    // end, in the next beat of the frame clock while an answer is being revealed.
    void _aoMudarRespostaViva(const QString& conversaId);
    void _mostrarRespostaViva(const QString& conversaId);
    // Scrolls to the end on the next turn of the loop while the person follows the answer.
    void _seguirOFimSeAcompanha();
    // The guide's blocks on sending; false once one was told.
    bool _podeEnviar();
    // Every row brought up to date from the open conversation, at once.
    void _reconstruirHistorico();
    // The same, once, on the next turn of the loop however many changes ask for it before then.
    void _pedirHistorico();
    // The streaming answer's row alone brought up to date; false when more than its text
    // changed, and the whole history must be rebuilt.
    bool _atualizarSoARespostaViva();
    void _reconstruirAnexos();
    void _fimDaRolagem();
    void _pararDeSeguir();
    // On every change of the composer's text: the guide's draft watch, then the typing signals
    // (a companion's mood, a team-shared chat's presence).
    void _aoMudarRascunho();
    // The guide changed: an empty screen asking for a mode gets plain chat while it runs.
    void _aoMudarGuia();
    void _posicionarConvites();
    LinhaDoHistoricoView* _novaLinha(const QString& id);
    // The list's builder of a row, and the content of a built row brought up to date.
    MensagemViva* _construirLinhaViva(int indice);
    void _atualizarLinha(MensagemViva* viva, const chat_page::LinhaDoHistorico& l);
    // The accordion's signature of row `l`, whose parts are `partes` (empty: no accordion).
    QString _assinaturaDaSanfona(const chat_page::LinhaDoHistorico& l,
                                 const chat_page::PartesDaLinha& partes) const;
    // The action accordion under a row's answer, with the card of its plan (none when it
    // ran no task, edited no file and holds no plan), built again when its signature
    // (`assinatura`, as _assinaturaDaSanfona gives it) changes.
    void _definirSanfona(LinhaDoHistoricoView* linha, const chat_page::LinhaDoHistorico& l,
                         const QString& assinatura);
    // Makes the conversation's linked project the current one and shows its panel.
    void _abrirProjetoVinculado(const QString& nome);

    bool _flutuante;
    ServicosDoChat _servicos;
    ConversaAberta& _conversa;
    FilaDeEnvio& _envio;
    MotorDoTurno& _motor;
    SessoesDoTurno& _sessoes;
    AjustesDaConversa& _ajustes;
    const Provedores& _provedores;
    SessaoDaConta& _sessao;
    ListaDeConversas& _lista;
    PlanoDaConversa& _plano;
    Religador& _religador;
    QWidget* _lateral = nullptr;
    ModoLateral _modo = ModoLateral::fixa;
    bool _lateralRecolhida = false;
    // The probe of this computer's programs is started once, a moment after the first show,
    // with what the first send would otherwise prepare inside its key press.
    static constexpr int kAdiantarSondaMs = 300;
    bool _sondaAdiantada = false;
    QHBoxLayout* _corpo = nullptr;
    LumoraRail* _trilho = nullptr;
    QWidget* _divisorDoTrilho = nullptr;
    QWidget* _divisorDaLateral = nullptr;
    QWidget* _areaDoChat = nullptr;
    PalcoDasTelas* _palco = nullptr;
    QWidget* _barraDoApp = nullptr;
    QWidget* _cabecalho = nullptr;
    QVBoxLayout* _colunaDaArea = nullptr;
    QVBoxLayout* _colunaDaPagina = nullptr;
    QString _assinaturaDaMolduraFeita;
    QString _estruturaDaMolduraFeita;
    QPointer<QWidget> _gavetaSobreposta;
    GuiaNoChat* _guia = nullptr;
    // The open companion's panel at the chat's right on a wide window.
    sinapse_page::SinapseNoChat* _sinapseNoChat = nullptr;
    // The companion floating over the messages (the main window's page only).
    MascoteFlutuante* _mascoteFlutuante = nullptr;
    bool _comColunaDaSinapse = false;
    QToolButton* _botaoDoFim = nullptr;

    EstadoDoCompositor* _estado = nullptr;
    EntradaComMencoes* _controlador = nullptr;
    bool _seguindoFim = true;
    bool _saltoAgendado = false;
    // The live answer's change waits for the frame clock's next beat.
    bool _vivaEsperaABatida = false;
    EstadoVisualMonotonicoDaConversa _monotonico;
    bool _rolagemDoCodigo = false;

    ListaDeMensagens* _historico = nullptr;
    TelaVazia* _vazio = nullptr;
    // The rows of the open conversation, in order; the list builds those near the view.
    chat_page::LinhasLembradas _lembradas;
    QList<chat_page::LinhaDoHistorico>& _linhasAtuais = _lembradas.linhas();
    struct LinhaGuardada {
        QString assinatura; // of the message element last built when not streaming
        QPointer<LinhaDoHistoricoView> linha;
    };
    QHash<QString, LinhaGuardada> _linhasPorId;
    // Raised when every row must be built again (a theme change).
    int _geracaoDasLinhas = 0;
    int _versaoTransmitida = 0;
    MioloDaConversa* _mioloDoRodape = nullptr;
    ChatIndisponivel* _indisponivel = nullptr;
    ConvitesDeChat* _convites = nullptr;
    FaixaDeTrabalhoView* _faixa = nullptr;
    int _linhasConstruidas = 0;
    int _historicosMontados = 0;
    int _chavesDefinidas = 0;
    int _historicosPedidos = 0;
    bool _historicoPendente = false;
    int _atualizacoesDaViva = 0;
    std::unique_ptr<relogio::Temporizador> _fimDaRolagemTemporizador;

    CompositorDaConversa* _compositor = nullptr;
    bool _boasVindasMostradas = false;
    RascunhoDoGuia _rascunhoDoGuia;

    // Flips the list's collapsed flag and keeps it in "lateral_recolhida".
    void _alternarLateral();

    // After a conversation was chosen in the list: the chat takes the screen's place.
    void _escolheuNaLista();

    // The guide's card asks to go where its step talks about.
    void _irAoAlvoDoGuia(const QString& alvo);

    // The narrow window's drawer, over the page.
    void _abrirGaveta();

    // Opens the chat an invitation suggests, its prompt waiting in the composer.
    QCoro::Task<> _abrirConviteDeChat(SugestaoDeChat sugestao);

    // Puts a text into the composer after what it holds (a blank line between), the caret
    // at the end and the focus in the composer; nothing is sent.
    void _porNoCompositor(const QString& texto);
    void _aviso(const QString& texto, bool erro = false);
    void _toBottom(bool animar = true);

    // The controls menu's "Arquivos": the system picker, then the preparation.
    QCoro::Task<> _attachArquivos();

    // Images from the gallery picker, or a photo of the camera, to attach.
    QCoro::Task<> _anexarImagens(bool daCamera);
    void _mostrarBoasVindasSePronta();
};
