#pragma once

// The screen of one business conversation: header with its "Mais" menu, banners, the row of
// the message pinned on this device and the thread. It works only through a conversation
// controller: the messages window hands it its remote controller; elsewhere it builds a
// local one and owns it. What it shows belongs to the session it was opened under (the
// controller still current and the channel account of the same kind); once that no longer
// holds, everything is cleared and only "Nenhuma mensagem neste aparelho ainda." shows.

#include "mensagens/conversa/controle_conversa_mensagens.h"
#include "mensagens/conversa/conversa_mensagens.h"
#include "ui/arquivos/visualizador_midia.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AtendimentoDaConversa;
class BalaoDeMensagem;
class TextoDoCompositor;
class QHBoxLayout;
class CompositorConversaMensagens;
class ConversaEntrePessoas;
class ControleDeMidia;
class GravadorDeAudio;
class Preferencias;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

class ConversaMensagensView : public QWidget {
    Q_OBJECT
public:
    struct Opcoes {
        // A notice link's intent: "responder" or "assumir"; anything else is ignored.
        QString acao;
        // Inside the inbox page: no back button, a plain surface.
        bool embutida = false;
        // The back button's action (none: no back button).
        std::function<void()> aoVoltar;
        // Where the composer keeps the emoji recents and favourites (none: not kept).
        Preferencias* preferencias = nullptr;
        // Where the composer records voice notes (none: this computer's microphone).
        std::function<std::unique_ptr<GravadorDeAudio>()> fabricaDeGravador;
        // Where the bubbles play audio (none: this computer's sound output).
        std::function<ControleDeMidia*(QObject*)> fabricaDeTocador;
        // The inbox of the local controller made here when none is given.
        MensagensEstado* estado = &servicos_ui::mensagensEstado();
    };

    // `controle` given: used and never disposed here. None: a local controller for the ids is
    // made and owned. A controller of another conversation (or without a signed-in account)
    // fails with ErroDeArgumento "controle_de_outra_conversa".
    ConversaMensagensView(const QString& contaId, const QString& conversaId,
                          ControleConversaMensagens* controle, QWidget* pai = nullptr);
    ConversaMensagensView(const QString& contaId, const QString& conversaId,
                          ControleConversaMensagens* controle, Opcoes opcoes, QWidget* pai = nullptr);
    ~ConversaMensagensView() override;

    ControleConversaMensagens* controle() const { return _controle; }
    // The back button's action, for a screen shown as a page of its own.
    void definirAoVoltar(std::function<void()> aoVoltar);
    bool sessaoAtual() const;
    bool carregou() const { return _carregou; }
    bool ocupado() const { return _ocupado; }
    // The inbox revision of the reading shown (−1 before the first).
    qint64 revisaoLida() const { return _revisao; }
    bool temAntigas() const { return _temAntigas; }
    const QList<MensagemMsg>& mensagens() const { return _mensagens; }
    std::optional<QString> primeiraNaoLida() const { return _primeiraNaoLida; }
    // The "Mais" menu as it stands.
    QList<conversa_mensagens::EntradaDoMenu> entradasDoMenu() const;
    // A choice of the "Mais" menu ("acao:<id>", "resumir", "nota").
    void escolherNoMenu(const QString& valor);
    // The page before the oldest loaded message.
    QCoro::Task<> carregarAntigas();
    BalaoDeMensagem* balao(const QString& mensagemId) const;
    // The header's customer-service panel (none while the conversation has no port), the
    // composer text it reads and writes, and the people it mentioned for the note.
    AtendimentoDaConversa* atendimento() const;
    TextoDoCompositor* textoDoCompositor() const { return _textoDoCompositor; }
    const QStringList& mencoes() const { return _mencoes; }
    CompositorConversaMensagens* compositor() const { return _compositor; }

    // For the composer: one conversation action at a time (dropped while another runs), a
    // small dialog and a panel's content under this view's custody (shown only while the
    // session holds and, with `responder`, while the person may answer).
    QCoro::Task<> rodarAcao(std::function<QCoro::Task<>()> acao);
    QCoro::Task<std::optional<QString>> perguntarSobCustodia(QString titulo, QString texto,
                                                             QList<QPair<QString, QString>> botoes);
    QWidget* sobCustodia(QWidget* conteudo, bool responder);

    // The message actions of the thread.
    QCoro::Task<> encaminhar(MensagemMsg mensagem);
    QCoro::Task<> reagir(MensagemMsg mensagem);
    QCoro::Task<> enviarReacao(MensagemMsg mensagem, QString emoji);

private:
    void _iniciar(ControleConversaMensagens* controle);
    bool _leituraAtual();
    void _mudou();
    void _mudouSessao();
    QCoro::Task<> _recarregar(bool primeira);
    QCoro::Task<> _abrirComNaoLidas();
    QCoro::Task<> _lerEstadoSite();
    QCoro::Task<> _pelaNotificacao(bool assumir);
    void _executarAcao(std::function<QCoro::Task<>()> acao);
    QCoro::Task<> _rodar(std::function<QCoro::Task<>()> acao);
    void _acao(const QString& id);
    QCoro::Task<> _escolherEFazer(bool transferencia);
    QCoro::Task<> _concluirSite();
    QCoro::Task<> _bloquearSite();
    QCoro::Task<> _editarEtiquetas();
    QCoro::Task<> _resumir();
    void _avisar(std::exception_ptr erro);
    void _redesenhar();
    QByteArray _chaveDoCabecalho() const;
    void _montarCabecalho();
    void _montarFaixas();
    void _montarFixada();
    void _montarLinha();
    BalaoDeMensagem* _construirBalao(const MensagemMsg* mensagem, const MensagemMsg* citada, bool inicia,
                                     bool encaminha, bool reage, bool verificar);
    bool _siteChatwoot() const;
    bool _podeResponder() const;
    QList<MidiaVisualizavel> _galeria() const;

    QString _contaDaTela;
    QString _conversaDaTela;
    Opcoes _opcoes;
    QPointer<ControleConversaMensagens> _controle;
    std::unique_ptr<ControleConversaMensagens> _proprio;
    QList<MensagemMsg> _mensagens;
    std::optional<ConversaMsg> _conversa;
    std::optional<MensagemMsg> _fixada;
    bool _carregou = false;
    bool _temAntigas = false;
    bool _ocupado = false;
    qint64 _revisao = -1;
    qint64 _naoLidasAoAbrir = 0;
    std::optional<QString> _primeiraNaoLida;
    // Readings are numbered; one that completes after a newer one was applied is dropped.
    qint64 _leiturasPedidas = 0;
    qint64 _leituraAplicada = 0;
    // What each loaded message's bubble is drawn from, in thread order: the quoted message's
    // place among the loaded ones, the actions it offers, and all that as one key.
    struct LinhaDoFio {
        int citada = -1;
        bool verificar = false;
        bool encaminha = false;
        bool reage = false;
        QByteArray chave;
    };
    QList<LinhaDoFio> _linhasDoFio;

    QStackedLayout* _pilha = nullptr;
    QWidget* _conteudo = nullptr;
    QWidget* _cabecalho = nullptr;
    QWidget* _faixas = nullptr;
    QWidget* _fixadaLinha = nullptr;
    ConversaEntrePessoas* _lista = nullptr;
    QWidget* _carregando = nullptr;
    QPushButton* _anteriores = nullptr;
    // What each part was last drawn from: a redraw from the same is skipped.
    QByteArray _cabecalhoDesenhado, _faixasDesenhadas, _fixadaDesenhada, _linhaDesenhada;
    QVBoxLayout* _coluna = nullptr;
    QPointer<AtendimentoDaConversa> _atendimento;
    TextoDoCompositor* _textoDoCompositor = nullptr;
    QStringList _mencoes;
    void _montarAtendimento(QHBoxLayout* linha);
    // The panel's text and the composer's field are one: what the panel writes shows in the
    // field, what the person types the panel reads. The field the composer has now.
    void _ligarCampo();
    QPointer<QObject> _campoLigado;
    QMetaObject::Connection _ligacaoDoCampo;
    CompositorConversaMensagens* _compositor = nullptr;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};
