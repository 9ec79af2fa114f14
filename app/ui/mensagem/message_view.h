#pragma once

// One chat message in a conversation: a person's prompt as a bubble, an answer as a
// full-width column (header, live status, reasoning, media, body, sources, failure box,
// action bar), and the special messages (summary, continue prompt of a task that stopped
// without acting, internet-research block, shared-conversation notice, shared bubbles).
//
// A component: it takes plain values (the message, the screen's inputs and a context
// the page reads from the central state and the settings) and reports what the person
// asks for through signals. Copying is done here; everything else goes to the page.
//
// Not yet: no image loading, viewer or cloud move, `AvatarDaConversa` or shared-chat actions; the
// transparency card is minimal; notice links open only the screens start-up hands it. Built and
// waiting for their hosts: `TextoComLinksSelecionavel` and `FerramentasAoPassar` (team room
// messages) and the admin's "Guardar imagem".

#include "core/base/json.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "ui/mensagem/estado_da_resposta.h"
#include "ui/mensagem/respostas_intercaladas.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class RevisaoDasMensagensFixadas;
class Store;
enum class EstadoDoTique : quint8;

namespace message_view {

// Status "completed", "failed" or "cancelled", or a task-run record at stage "concluida".
bool mensagemTemEstadoVisualFinal(const Message& mensagem);
// Live by the screen's verdict, an answer, not blocked and not final.
bool respostaEstaVisualmenteEmStreaming(const Message& mensagem, bool transmitindo);

// Action codes reported through `MessageView::agiu`.
inline constexpr auto acaoRegenerar = "regenerate";
inline constexpr auto acaoEditar = "edit";
inline constexpr auto acaoCitar = "citar";
inline constexpr auto acaoCriarTarefa = "criar_tarefa";
inline constexpr auto acaoApagar = "delete";
inline constexpr auto acaoContinuarSemAcao = "continuar_sem_acao";
inline constexpr auto acaoAtivarInternet = "ativar_internet";
inline constexpr auto acaoConfigurarInternet = "configurar_internet";
inline constexpr auto acaoResponderCompartilhado = "responder_compartilhado";

} // namespace message_view

// The building screen's inputs.
struct EntradasDaMensagem {
    std::optional<Message> mensagem;
    bool transmitindo = false;
    bool continuaAnterior = false;
    bool fechaResposta = true;
    std::optional<QString> textoDaResposta;
    QList<FerramentaEmCurso> ferramentasIntercaladas;
    std::optional<Json> escrevendoAgora;
    QString densidade = QStringLiteral("comfortable");
    QString estiloDosLinks = QStringLiteral("subtle");
    bool mostrarCartoesDeFontes = true;
    QString tamanhoDosCartoesDeFontes = QStringLiteral("medium");
    bool iniciaBloco = true;
    ConstrutorDeFerramentas construirFerramentas;
    // The side panel can stop a streaming answer from the message.
    bool podeParar = false;
};

// What the view shows from the central state and the settings store, read by the page.
struct ContextoDaMensagem {
    QString rotuloDoModelo;
    QString erroParaTela;
    bool souAdmin = false;
    bool contaConectada = false;
    QString idDaConta;
    QImage fotoDoUsuario;
    QString nomeDoUsuario;
    bool mostrarRaciocinio = true;
    bool salaCompartilhada = false;
    // The answer's provider is the house provider and no generation metadata came yet.
    bool daCasa = false;
    // The delivery tick of one's own message in a shared chat (none: not such a message).
    std::optional<EstadoDoTique> tique;
    // The provider of the answer's conversation, for its brand badge.
    std::optional<ProviderProfile> perfilDoProvedor;
    bool escuro = false;
    // Saves an edited text block: (block text as drawn, new text, occurrence index).
    SalvarBlocoDoTrecho aoSalvarBloco;
    // Pins or unpins a message for its person (the selection menu's "Fixar"); opens the
    // dialog of a conversation's pinned messages (the pinned mark). Absent: nothing.
    std::function<QCoro::Task<>(Message)> aoAlternarFixada;
    std::function<QCoro::Task<>(QWidget*, QString)> aoAbrirFixadas;
    // Where the person's pins are kept and the revision that tells they changed (absent: no
    // message shows as pinned).
    const Store* loja = nullptr;
    RevisaoDasMensagensFixadas* revisaoDasFixadas = nullptr;
    // Stores a generated video's part in its message: (message, part, cover path, the
    // downloaded copy's document part). Absent: the cards keep what they learn to themselves.
    std::function<QCoro::Task<>(Message, ContentPart, std::optional<QString>, std::optional<ContentPart>)>
        aoGravarVideo;
};

class MessageView : public QWidget {
    Q_OBJECT
public:
    explicit MessageView(QWidget* pai = nullptr);
    void definir(EntradasDaMensagem entradas, ContextoDaMensagem contexto);

    const EntradasDaMensagem& entradas() const { return _entradas; }
    // The answer body, when this build has one.
    CorpoDaResposta* corpo() const { return _corpo; }
    // The live status, while the answer streams.
    EstadoDaResposta* estado() const { return _estado; }
    bool vazia() const { return _vazia; }

    // How often each part of the view was made (a new build makes them all; the end of a
    // streamed answer and a stored answer that changes only its meta line make fewer).
    struct Montagens {
        int vista = 0;
        int cabecalho = 0;
        int barraDeAcoes = 0;
        // The meta line's text set on a kept action bar.
        int meta = 0;
    };
    const Montagens& montagens() const { return _montagens; }

    // "HH:mm" of an instant, in local time.
    static QString horaParaTeste(qint64 ms);
    // The duration text of an answer, or none.
    static std::optional<QString> demoraParaTeste(const Message& mensagem);

Q_SIGNALS:
    // An action the page performs (see message_view::acao*).
    void agiu(const QString& codigo);
    // The message menu at a point on screen, as the menu of a prompt or of an answer.
    void menuPedido(const QPoint& global, bool deUsuario);
    void copiado(const QString& texto);
    void avaliacaoPedida(const QString& avaliacao);
    void entrarPedido();
    void pararPedido();
    void linkAtivado(const QString& destino, const QString& titulo);

protected:
    void contextMenuEvent(QContextMenuEvent* evento) override;

private:
    void _limpar();
    void _montar();
    void _bolhaDoUsuario(const Message& m, const QString& texto);
    void _colunaDaResposta(const Message& m, bool streaming, const QString& texto);
    void _continuarSemAcao();
    void _resumo(const Message& m);
    QWidget* _raciocinio(const QString& texto);
    void _estadoAoVivo(const Message& m, const QString& texto);
    EntradasDoEstado _entradasDoEstado(const Message& m, const QString& texto) const;
    // What the column of a streaming answer shows apart from its text and live status, given
    // its header key (see _chaveDoCabecalho); empty when the column holds more than those can
    // keep up to date in place (media, sources).
    QString _molduraAoVivo(const QString& cabecalho, const Message& m, bool streaming) const;
    void _bloqueioDeInternet(bool indisponivel);
    void _avisoDoCompartilhado(const QString& texto);
    void _bolhaCompartilhada(const Message& m, bool streaming, const QString& texto);
    void _caixaDeFalha(const Message& m);
    // The line of an answer the application stopped in the middle of, with a regenerate.
    void _cortadaPeloFechamento();
    void _barraDeAcoes(const Message& m);
    // The line under a finished answer: time, duration and token counts.
    static QString _textoDaMeta(const Message& m);
    // What the column of a plain answer (text only, no sources, not shared) shows above its
    // body; empty for any other message (see _molduraAoVivo and _chaveDoFim).
    QString _chaveDoCabecalho(const Message& m, const QString& texto) const;
    // What a finished answer's column shows apart from its header, body and meta line.
    QString _chaveDoFim(const Message& m) const;
    // The streamed column becomes the finished one in place: the live parts go, the parts of
    // a finished answer come, the header and the body stay.
    void _terminarNoLugar(const Message& m);
    // What a finished answer shows under its body (interrupted line, failure box, action bar).
    void _fimDaResposta(const Message& m);
    void _midias(const Message& m, bool minhas);
    void _fontes(const Message& m);
    void _corpoDaResposta(const Message& m);
    EntradasDoCorpo _entradasDoCorpo(const Message& m) const;
    void _copiar(const QString& texto);

    QVBoxLayout* _coluna = nullptr;
    EntradasDaMensagem _entradas;
    ContextoDaMensagem _contexto;
    QPointer<CorpoDaResposta> _corpo;
    // The body was placed by the build under way (see _limpar).
    bool _corpoColocado = false;
    // The live status keeps its clock across builds of the same answer.
    QPointer<EstadoDaResposta> _estado;
    QString _estadoDe;
    // The frame of the streaming answer the last build drew (see _molduraAoVivo): a new build
    // with the same frame only brings the text and the live status up to date.
    QString _molduraMontada;
    // The header key of the plain answer column the last build drew, and the key of its
    // finished parts when it was finished (see _chaveDoCabecalho and _chaveDoFim).
    QString _cabecalhoMontado;
    QString _fimMontado;
    QPointer<QWidget> _indicadorDeProgresso;
    QPointer<QWidget> _botaoParar;
    // Where a medium the house service makes comes from, while its generation streams.
    QPointer<QWidget> _transparencia;
    QPointer<QLabel> _meta;
    Montagens _montagens;
    // The folding panels keep their state while the view keeps its place.
    bool _raciocinioAberto = false;
    bool _resumoAberto = false;
    bool _vazia = true;
    bool _menuDeUsuario = false;
    bool _menuAtivo = false;
};
