#pragma once

// A chat panel of the mosaic (`PainelDeChat`): one conversation beside the main chat, bound to
// its id for its whole life. It reads its own copy of the conversation row and of the stored
// messages from the database (again whenever a turn of the conversation starts or ends), shows
// the live answer from the central state, and sends, stops and undoes through the central
// state's operations by id. It keeps its own prompt state (`EstadoDoCompositor`) bound to its
// conversation, like the chat page does for the open one, and places the same composer. A few
// actions hand the conversation over to the main chat and take the panel out of the mosaic.

#include "core/desktop/janelas_flutuantes.h"
#include "core/fila_prompts/anexos.h"
#include "core/registros/models.h"
#include "ui/base/contexto_conversa.h"
#include "ui/chat/caixa_do_compositor.h"
#include "ui/chat/chat_page.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <functional>
#include <optional>

class AvisoDoMotorDaConversa;
class BotaoDePainel;
enum class Painel;
class CompositorDaConversa;
class EntradaComMencoes;
class EstadoDaSuperficie;
class FaixaDeTrabalhoView;
class LinhaDoHistoricoView;
class ListaDeMensagens;
class MensagemViva;
class ObjetivoDaConversa;
class PainelDaFilaDaConversa;
class PreparoDeAnexos;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace painel_de_chat {

// The messages a panel shows: the stored ones that are not queued, the live copy put in (the
// more advanced of the two when both exist, else added), by creation time.
QList<Message> mensagensNaTela(const QList<Message>& guardadas, const std::optional<Message>& viva);
// Chat, code or ZU, for a panel's loaded conversation (none loaded: the open conversation's
// code rule).
ContextoVisual contextoVisual(const AjustesDaConversa& ajustes, const std::optional<Conversation>& conversa);
// Where the conversation's terminal runs: its server's nickname, "Remoto" without one, or
// "Neste aparelho" for a terminal on this computer (or none yet).
QString rotuloDoLugar(const QString& conversaId, Terminais& terminais, const Projetos& projetos);
// The notice of an open-in-another-window result; none when it opened.
std::optional<QString> avisoDaJanela(ResultadoJanelaFlutuante resultado);

// A side view beside the messages: its key and the bench's panel kind it shows (the kind gives
// its button's icon, label and activity mark).
struct VistaDoPainel {
    QString chave;
    Painel painel;
};
// The side views in their buttons' order: "resumo" (the summary of the messages on the panel),
// "term" (the conversation's terminal, in code mode only) and "tasks".
const QList<VistaDoPainel>& vistasDoPainel();

} // namespace painel_de_chat

class PainelDeChat : public QFrame {
    Q_OBJECT
public:
    // It follows the open conversation (the project rules it marks), the conversation
    // settings and the turns; its own conversation is read from the database.
    explicit PainelDeChat(QString conversaId, ServicosDoChat servicos = {}, QWidget* pai = nullptr);
    ~PainelDeChat() override;

    const QString& conversaId() const { return _id; }
    const std::optional<Conversation>& conversa() const { return _conversa; }
    const QList<Message>& mensagens() const { return _mensagens; }
    QList<Message> naTela() const;
    qint64 recargas() const { return _recargas; }
    // Waiting for a place to run code: a code conversation without project or messages.
    bool aguardandoLugar() const;
    ContextoVisual contexto() const { return painel_de_chat::contextoVisual(_ajustes, _conversa); }

    EstadoDoCompositor* estadoDoCompositor() const { return _estado; }
    EntradaComMencoes* controlador() const { return _estado->controlador(); }
    const QList<ContentPart>& anexos() const { return _estado->anexos(); }
    PreparoDeAnexos* preparo() const { return _estado->preparo(); }
    const std::optional<EstadoDoCompositor::EnvioPendente>& pendente() const { return _estado->pendente(); }
    bool preparandoMencoes() const { return _estado->preparandoMencoes(); }

    QWidget* cabecalho() const { return _cabecalho; }
    FaixaDeTrabalhoView* faixa() const { return _faixa; }
    ListaDeMensagens* lista() const { return _lista; }
    EstadoDaSuperficie* vazio() const { return _vazio; }
    PainelDaFilaDaConversa* fila() const { return _fila; }
    CompositorDaConversa* compositor() const { return _compositor; }
    ObjetivoDaConversa* objetivo() const { return _objetivo; }
    // The side view beside the messages (a key of vistasDoPainel), none at start; in effect
    // unless it is the terminal's while the conversation is not in code mode.
    const std::optional<QString>& vistaLateral() const { return _vistaLateral; }
    std::optional<QString> vistaEmEfeito() const;
    QWidget* vista() const { return _vista; }

    // ---- Operations (public for the grid and the tests)

    // Sends the input to this panel's conversation.
    QCoro::Task<> mandarParaTeste(bool enfileirar = false);
    void receberEscolhidosParaTeste(const QList<ArquivoEscolhido>& arquivos);
    // Applies a change to the conversation and saves it; ZU and code mode stay on.
    QCoro::Task<> ajustarParaTeste(std::function<void(Conversation&)> mudanca);
    QCoro::Task<> acaoDaMensagemParaTeste(Message mensagem, QString acao);
    QCoro::Task<> abrirEmNovaJanelaParaTeste();

Q_SIGNALS:
    void avisou(const QString& texto);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    void _montar();
    void _estilizar();
    void _mudou();
    void _reconstruir();
    void _montarCabecalho();
    QString _assinaturaDoCabecalho() const;
    void _atualizarFaixa(const QList<Message>& naTela, bool gerando);
    void _atualizarVista();
    void _atualizarBotoesDeVista();
    void _atualizarLinhas(const QList<Message>& naTela, bool gerando);
    MensagemViva* _construirLinhaViva(int indice);
    void _atualizarLinha(MensagemViva* viva, const chat_page::LinhaDoHistorico& l);
    void _definirSanfona(LinhaDoHistoricoView* linha, const chat_page::LinhaDoHistorico& l);
    LinhaDoHistoricoView* _novaLinha(const QString& id);
    void _atualizarCompositor(const QList<Message>& naTela, bool gerando);
    void _paraOFim();

    ServicosDoChat _servicos;
    ConversaAberta& _aberta;
    AjustesDaConversa& _ajustes;
    const Provedores& _provedores;
    const SessaoDaConta& _sessao;
    MotorDoTurno& _motor;
    SessoesDoTurno& _sessoes;
    // The single writer of the conversation rows.
    ListaDeConversas& _listaDeConversas;
    QString _id;
    std::optional<Conversation> _conversa;
    QList<Message> _mensagens;
    bool _gerando = false;
    qint64 _recargas = 0;
    bool _carregada = false;
    EstadoVisualMonotonicoDaConversa _monotonico;

    EstadoDoCompositor* _estado = nullptr;

    QVBoxLayout* _coluna = nullptr;
    QWidget* _cabecalho = nullptr;
    QString _assinaturaDoCabecalhoFeita;
    FaixaDeTrabalhoView* _faixa = nullptr;
    AvisoDoMotorDaConversa* _avisoDoMotor = nullptr;
    QStackedWidget* _corpo = nullptr;
    ListaDeMensagens* _lista = nullptr;
    QWidget* _caixaDoVazio = nullptr;
    EstadoDaSuperficie* _vazio = nullptr;
    QString _assinaturaDoVazio;
    PainelDaFilaDaConversa* _fila = nullptr;
    QWidget* _lugarDaFila = nullptr;
    CompositorDaConversa* _compositor = nullptr;
    ObjetivoDaConversa* _objetivo = nullptr;
    std::optional<QString> _vistaLateral;
    QWidget* _divisorDaVista = nullptr;
    QWidget* _ladoDaVista = nullptr;
    QWidget* _vista = nullptr;
    struct BotaoDaVista {
        QString chave;
        Painel painel;
        QPointer<BotaoDePainel> botao;
    };
    QList<BotaoDaVista> _botoesDeVista;

    QList<chat_page::LinhaDoHistorico> _linhas;
    struct LinhaGuardada {
        QString assinatura;
        QPointer<LinhaDoHistoricoView> linha;
    };
    QHash<QString, LinhaGuardada> _linhasPorId;
    int _versaoTransmitida = 0;
    int _geracaoDasLinhas = 0;

    // Reads the row and the messages again; only the latest reload keeps its result.
    QCoro::Task<> _recarregar();

    // Runs a file picker (the system's by default) and receives what it returns.
    QCoro::Task<> _escolherEReceber(std::function<QCoro::Task<QList<ArquivoEscolhido>>()> seletor = {},
                                    bool daCamera = false);
    QCoro::Task<> _abrirProjetoDesteChat(QString nome);
    QCoro::Task<> _abrirNoChatPrincipal();
    void _fechar();

    // Closes the side view when it is `chave`, else shows `chave` there.
    void _alternarVista(const QString& chave);
    void _mostrarVista(const QString& chave);
    void _aviso(const QString& texto);
};
