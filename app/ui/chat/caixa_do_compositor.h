#pragma once

// The composer as a component of its own (`CompositorDaConversa`): the prompt box bound to one
// conversation, or to the open one when none is given; the home chat page and every mosaic
// panel place it. It keeps no prompt state: its owner holds the text controller, the ready
// attachments, the preparation of attachments and a waiting send, and gets every action back
// through the callbacks it gave. What the composer does itself: live dictation into the
// owner's controller, paste and drop around it, the attachment row's viewing actions. Its rules
// and small parts come from `compositor_da_conversa`.

#include "core/app_state/servicos.h"
#include "core/fila_prompts/anexos.h"
#include "core/registros/models.h"
#include "core/turno/contexto_mencionado.h"
#include "ui/chat/mencoes_compositor.h"
#include "ui/chat/servicos_do_chat.h"

#include <QCoro/QCoroTask>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AprenderLumora;
class BotaoDitado;
class ChipDePolitica;
class EntradaComMencoes;
class EntradaDesktop;
class FaixaDeAnexos;
class MedidorDaConversa;
class MenuDeAtalhos;
class PastilhaDoCompositor;
class PastilhaMcp;
class PreparoDeAnexos;
class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

// The composer's text field, kept in step with a mention-aware controller both ways: plain
// Enter sends while "send_on_enter" is on, Control+Enter queues, Shift+Enter breaks the line;
// one to six lines, never taller than 150.
class CampoDoCompositor : public QPlainTextEdit {
public:
    // The desktop entry around the field takes its paste action.
    std::function<void()> colar;

    // `enviar` gets whether the prompt goes to the queue; `loja` says whether Enter sends.
    CampoDoCompositor(EntradaComMencoes* controlador, std::function<void(bool)> enviar, const Store& loja,
                      QWidget* pai = nullptr);

protected:
    void insertFromMimeData(const QMimeData* dados) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void _doCampo();
    void _doControlador();
    void _ajustarAltura();

    EntradaComMencoes* _controlador;
    std::function<void(bool)> _enviar;
    const Store& _loja;
    bool _sincronizando = false;
};

class CompositorDaConversa : public QWidget {
    Q_OBJECT
public:
    // What the owner hands the composer. The five after the blank line are optional: without
    // them the composer follows the open conversation.
    struct Entradas {
        EntradaComMencoes* controlador = nullptr;
        QList<ContentPart> anexos;
        std::function<void()> aoEnviar;
        std::function<void()> aoEnfileirar;
        std::function<void()> aoAnexarArquivos;
        // Images from the gallery, or with `true` a photo of the camera.
        std::function<void(bool daCamera)> aoAnexarImagens;
        // Pasted or dropped files.
        std::function<void(QList<ArquivoEscolhido>)> aoReceberArquivos;
        std::function<void(int)> aoRemoverAnexo;
        PreparoDeAnexos* preparo = nullptr;
        bool aguardandoEnvio = false;
        std::function<void()> aoCancelarEspera;
        // A paste that failed; none: a top notice.
        std::function<void(const QString&)> aoAvisar;
        // Whose dictation this composer shows (the page or panel); none: the composer's own.
        QObject* donoDoDitado = nullptr;
        // The home page's composer: the learning guide frames its box ("rascunho") and its
        // model selector ("modelo"), and hears when the model sheet closed. Read when built;
        // none for every other composer.
        AprenderLumora* guia = nullptr;

        std::optional<Conversation> conversa;
        std::optional<QList<Message>> mensagensNaTela;
        std::optional<bool> gerando;
        std::function<QCoro::Task<>(QString)> aoEscolherNivel;
        std::function<void()> aoParar;
    };

    // What the composer shows follows the open conversation, its settings and plan mode, the
    // providers, the account (whether the server is reachable), the conversation list (the
    // mentions it offers) and the turns.
    explicit CompositorDaConversa(Entradas entradas, ServicosDoChat servicos = {}, QWidget* pai = nullptr);
    // New inputs: everything shown follows them.
    void definir(Entradas entradas);
    const Entradas& entradas() const { return _e; }

    // The conversation written to: the given one, else the open one (maybe none).
    std::optional<Conversation> conversaEfetiva() const;
    bool gerando() const;
    // A finished dictation: it replaces the last partial text after the base text, the caret
    // at the end.
    void ditou(const QString& texto);
    // The keyboard in the field, the caret after the text.
    void focarNoFim();

    CampoDoCompositor* entrada() const { return _entrada; }
    EntradaDesktop* entradaDesktop() const { return _entradaDesktop; }
    MenuDeAtalhos* menuDeAtalhos() const { return _menu; }
    QWidget* rodape() const { return _rodape; }
    QScrollArea* pastilhas() const { return _pastilhas; }
    QToolButton* botaoControles() const { return _controles; }
    QToolButton* seletorDeModelo() const { return _seletorDeModelo; }
    QToolButton* botaoParar() const { return _parar; }
    QToolButton* botaoEnviar() const { return _enviar; }
    MedidorDaConversa* medidor() const { return _medidor; }
    BotaoDitado* ditado() const { return _ditado; }
    QWidget* avisoSemVisao() const { return _avisoSemVisao; }
    QWidget* linhaDeEspera() const { return _espera; }
    FaixaDeAnexos* faixaDeAnexos() const { return _faixaDeAnexos; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void _montar();
    void _estilizar();
    void _reconstruirAnexos();
    void _atualizarRodape();
    QList<QWidget*> _pilulas() const;
    void _recortarPastilhas();
    void _atualizar();
    void _atualizarAvisos();
    QString _assinaturaDasEntradas() const;
    void _ligarFaixaDeAnexos();
    void _ditadoMudou();
    void _parcialDoDitado();
    QObject* _donoDoDitado();

    // The controls menu drives them; the rest of the composer only reads them.
    ServicosDoChat _servicos;
    const ConversaAberta& _aberta;
    const AjustesDaConversa& _ajustes;
    const PlanoDaConversa& _plano;
    const Provedores& _provedores;
    const SessaoDaConta& _sessao;
    const ListaDeConversas& _lista;
    MotorDoTurno& _motor;
    SessoesDoTurno& _sessoes;
    Entradas _e;
    QFrame* _caixa = nullptr;
    CampoDoCompositor* _entrada = nullptr;
    EntradaDesktop* _entradaDesktop = nullptr;
    MenuDeAtalhos* _menu = nullptr;
    QWidget* _avisoSemVisao = nullptr;
    QWidget* _espera = nullptr;
    FaixaDeAnexos* _faixaDeAnexos = nullptr;
    QWidget* _rodape = nullptr;
    QToolButton* _controles = nullptr;
    QScrollArea* _pastilhas = nullptr;
    PastilhaDoCompositor* _pastilhaDoTipo = nullptr;
    PastilhaMcp* _pastilhaMcp = nullptr;
    ChipDePolitica* _chipDePolitica = nullptr;
    MedidorDaConversa* _medidor = nullptr;
    QToolButton* _seletorDeModelo = nullptr;
    BotaoDitado* _ditado = nullptr;
    QToolButton* _parar = nullptr;
    QWidget* _vaoDoParar = nullptr;
    QToolButton* _enviar = nullptr;
    // Holds the model, dictation, stop and send buttons.
    QWidget* _fimDoRodape = nullptr;
    QString _projetoDoMenu;
    // The ready attachments the row was last built for (none built yet: a null text).
    QString _assinaturaDosAnexos;
    // What the "+" button's art and the model's dot were last drawn from: an unchanged look
    // keeps its icon, since every new icon leaves its own drawn copies in the style's pixmap
    // cache.
    QString _chaveDaArteDoMais;
    std::optional<bool> _pontoOnline;
    // Dictation: the text before the partial transcription, and the last recording flag.
    std::optional<QString> _baseDoDitado;
    bool _estavaGravando = false;
};

// What an owner of the composer keeps between rebuilds (the home page for the open conversation,
// a mosaic panel for its own): the text controller, the ready attachments, the attachments in
// preparation and a send waiting for them; and the one road a prompt takes from there to the
// sending service. Notifies with `mudou()` whenever what the composer shows changed.
class EstadoDoCompositor : public QObject {
    Q_OBJECT
public:
    // How the owner takes part in a send.
    struct Dono {
        // The conversation written to; none: the open one, as it is at each step.
        std::optional<QString> conversaId;
        // The loaded conversation and its messages (the mentions' sources).
        std::function<std::optional<Conversation>()> conversa;
        std::function<QList<Message>()> mensagens;
        // A notice, and whether it takes the error colour.
        std::function<void(const QString&, bool)> avisar;
        // Checked before anything else; false stops the send (it told why).
        std::function<bool()> podeEnviar;
        // There is no provider at all; none: the send goes on.
        std::function<void()> semProvedor;
        // Right before the prompt is handed over (the composer was just cleared).
        std::function<void()> aoEntregar;
        // After a hand-over that left the composer empty.
        std::function<QCoro::Task<>()> depoisDeEntregar;
    };
    // A send waiting for the attachments in preparation.
    struct EnvioPendente {
        qint64 geracao = 0;
        std::optional<QString> conversaId;
        bool enfileirar = false;
    };

    EstadoDoCompositor(Dono dono, QObject* pai, ServicosDoChat servicos = {});
    ~EstadoDoCompositor() override;

    EntradaComMencoes* controlador() const { return _controlador; }
    PreparoDeAnexos* preparo() const { return _preparo; }
    const QList<ContentPart>& anexos() const { return _anexos; }
    const std::optional<EnvioPendente>& pendente() const { return _pendente; }
    bool preparandoMencoes() const { return _preparandoMencoes; }
    // The conversation a send goes to now.
    std::optional<QString> destino() const;

    // The send road; `enfileirar` puts the prompt in the queue even when the conversation is free.
    QCoro::Task<> enviar(bool enfileirar);
    // Hands picked, pasted or dropped files to the preparation; their parts join the ready
    // attachments while `aindaValido` holds.
    void receber(const QList<ArquivoEscolhido>& arquivos, std::function<bool()> aindaValido);
    // The system's file picker over `janela` (or the given picker): the files chosen, none when
    // it was dismissed, failed (told as a notice; `daCamera` says the camera failed) or the
    // account changed meanwhile.
    QCoro::Task<std::optional<QList<ArquivoEscolhido>>>
    escolherArquivos(QWidget* janela, std::function<QCoro::Task<QList<ArquivoEscolhido>>()> seletor = {},
                     bool daCamera = false);
    void adicionarAnexos(const QList<ContentPart>& partes);
    void removerAnexo(int indice);
    void cancelarEspera();
    // A failed send back into the composer: the typed text, the mentions and the parts sent
    // except those the mentions made, ahead of any attachment added meanwhile.
    void restaurar(const QString& digitado, const QList<MencaoPrompt>& mencoes,
                   const QList<ContentPart>& partes);
    // The composer's inputs of this state: text, attachments, waiting send and their actions.
    CompositorDaConversa::Entradas entradas();

Q_SIGNALS:
    void mudou();

private:
    void _preparoMudou();

    Dono _dono;
    const ConversaAberta& _aberta;
    FilaDeEnvio& _envio;
    SessaoDaConta& _sessao;
    ComandosSalvos& _comandos;
    const Provedores& _provedores;
    // The local account's generation: a send or a pick that crosses a switch is dropped.
    const Store& _loja;
    // What preparing a send's mentions reads.
    mencoes_compositor::Leituras _leituras;
    EntradaComMencoes* _controlador = nullptr;
    PreparoDeAnexos* _preparo = nullptr;
    QList<ContentPart> _anexos;
    std::optional<EnvioPendente> _pendente;
    bool _preparandoMencoes = false;
};
