#pragma once

// The composer as a component of its own (`CompositorDaConversa`): the prompt box bound to one
// conversation, or to the open one when none is given. It keeps no state: its owner (a mosaic
// panel) holds the text controller, the ready attachments, the preparation of attachments and
// a waiting send, and gets every action back through the callbacks it gave. Its rules and small
// parts come from `compositor_da_conversa`.

#include "core/fila_prompts/anexos.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <optional>

class BotaoDitado;
class ChipDePolitica;
class EntradaComMencoes;
class EntradaDesktop;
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

    // `enviar` gets whether the prompt goes to the queue.
    CampoDoCompositor(EntradaComMencoes* controlador, std::function<void(bool)> enviar,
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
    bool _sincronizando = false;
};

class CompositorDaConversa : public QWidget {
    Q_OBJECT
public:
    // What the owner hands the composer. The last five are optional: without them the composer
    // follows the open conversation of the central state.
    struct Entradas {
        EntradaComMencoes* controlador = nullptr;
        QList<ContentPart> anexos;
        std::function<void()> aoEnviar;
        std::function<void()> aoEnfileirar;
        std::function<void()> aoAnexarArquivos;
        std::function<void(QList<ArquivoEscolhido>)> aoReceberArquivos;
        std::function<void(QString)> aoDitar;
        std::function<void(int)> aoRemoverAnexo;
        PreparoDeAnexos* preparo = nullptr;
        bool aguardandoEnvio = false;
        std::function<void()> aoCancelarEspera;
        // Whose dictation this composer shows (the page or panel).
        QObject* donoDoDitado = nullptr;

        std::optional<Conversation> conversa;
        std::optional<QList<Message>> mensagensNaTela;
        std::optional<bool> gerando;
        std::function<QCoro::Task<>(QString)> aoEscolherNivel;
        std::function<void()> aoParar;
    };

    explicit CompositorDaConversa(Entradas entradas, QWidget* pai = nullptr);
    // New inputs: everything shown follows them.
    void definir(Entradas entradas);
    const Entradas& entradas() const { return _e; }

    // The conversation written to: the given one, else the open one (maybe none).
    std::optional<Conversation> conversaEfetiva() const;
    bool gerando() const;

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
    QWidget* faixaDeAnexos() const { return _faixaDeAnexos; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void _montar();
    void _estilizar();
    void _reconstruirAnexos();
    void _atualizarRodape();
    void _atualizar();
    void _atualizarAvisos();
    QString _assinaturaDasEntradas() const;
    QWidget* _miniatura(int indice);

    Entradas _e;
    QFrame* _caixa = nullptr;
    CampoDoCompositor* _entrada = nullptr;
    EntradaDesktop* _entradaDesktop = nullptr;
    MenuDeAtalhos* _menu = nullptr;
    QWidget* _avisoSemVisao = nullptr;
    QWidget* _espera = nullptr;
    QWidget* _faixaDeAnexos = nullptr;
    QHBoxLayout* _anexosLinha = nullptr;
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
    QString _projetoDoMenu;
    // The ready attachments the row was last built for (none built yet: a null text).
    QString _assinaturaDosAnexos;
};
