#pragma once

// The screen of a team room (channel, group or direct conversation): the header with the
// room's photo, name, who is here and its buttons; the load error, the paused banner and the
// pinned message above the conversation; the messages as bubbles on the timeline with ticks,
// readers, reactions and each message's menu; the reply and attachment strips, the mention
// suggestions and the compact composer with attachments, emoji and voice notes; and, on wide
// windows, the room's data panel at its side. A room the person lost shows the no-access
// view. It owns the room page state, which polls while the screen lives and stops when it goes.

#include "equipe/equipe_estado.h"
#include "equipe/sala_page.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class CaixaDaEquipe;
class ConversaEntrePessoas;
class EntradaDesktop;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;

// The composer row of a room: the messaging family's compact composer, which sits above this
// family, handed in once at start-up (see app/main/compositor_da_sala.cpp).
class CompositorDaSala : public QWidget {
    Q_OBJECT
public:
    struct Acao {
        QString chave;
        QString rotulo; // Portuguese; the menu translates it
        QString icone;
        std::function<void()> aoTocar;
        bool novoGrupo = false;
    };
    struct Entradas {
        QList<Acao> anexos;
        bool anexosHabilitados = true;
        std::function<void()> aoEnviar;
        std::function<void()> aoGravar;
        std::function<void(QString)> aoMudar;
        QString idioma;
        bool habilitado = true;
        bool temAnexos = false;
        QWidget* gravacao = nullptr; // taken over; stands in the field's place
        std::function<void(QWidget*)> aoEmoji;
    };
    using QWidget::QWidget;
    virtual void definir(Entradas e) = 0;
    virtual QPlainTextEdit* campo() const = 0;

    using Fabrica = std::function<CompositorDaSala*(QWidget* pai)>;
    // The emoji panel: calls `aoEscolher` with the picked emoji.
    using PainelDeEmoji = std::function<QWidget*(QString idioma, std::function<void(QString)> aoEscolher)>;
    static void definirFabrica(Fabrica fabrica, PainelDeEmoji painel);
    static CompositorDaSala* fazer(QWidget* pai);
    static QWidget* painelDeEmoji(QString idioma, std::function<void(QString)> aoEscolher);
};

class SalaDaEquipeTela : public QWidget {
    Q_OBJECT
public:
    // What the header's buttons and the side panel stand on, handed in once at start-up by
    // the root (they reach services this family does not hold). Each may be empty.
    struct Ganchos {
        // The conversation menu ("Mais opções") at a screen position.
        std::function<void(QWidget* contexto, QPoint global, Json sala, std::function<void()> aoDados,
                           std::function<void()> aoMudar, std::function<void()> aoSair)>
            menuDaConversa;
        // The room's data panel; `aoFechar` when its close button is tapped.
        std::function<QWidget*(Json sala, MidiasDaConversa midias, std::function<void()> aoFechar,
                               std::function<void()> aoMudar, std::function<void()> aoSair)>
            painelDeDados;
    };
    static void definirGanchos(Ganchos g);

    SalaDaEquipeTela(const QString& salaId, const QString& equipeId, CaixaDaEquipe& caixa,
                     QWidget* pai = nullptr);
    // A test hands the page's services (its recorder).
    SalaDaEquipeTela(const QString& salaId, const QString& equipeId, CaixaDaEquipe& caixa,
                     SalaPage::Servicos servicos, bool embutida, QWidget* pai = nullptr);
    ~SalaDaEquipeTela() override;

    SalaPage& estado() { return *_estado; }
    ConversaEntrePessoas* conversa() const { return _conversa; }
    // How many queued pictures were decoded for their thumbnails.
    int miniaturasDecodificadasParaTeste() const { return _miniaturasDecodificadas; }
    // The paste and drop handling around the composer.
    EntradaDesktop* entradaDesktop() const { return _entrada; }
    CompositorDaSala* compositor() const { return _compositor; }
    // The composer's text field.
    QPlainTextEdit* entrada() const;
    const std::optional<EquipeApi::Credencial>& credencial() const { return _credencial; }
    // The side panel's width now, 0 when it is not shown.
    int larguraDoPainel() const;
    bool painelAberto() const { return _painelAberto; }
    // Called when the embedded page closes itself.
    std::function<void()> aoFechar;

    // ---- Actions (also what the controls call)
    void abrirPerfil();
    // The room's members, kept up to date while open ("Membros").
    QCoro::Task<> mostrarMembros();
    // The members list of the room as it stands (identity "equipe-membros-da-sala").
    QWidget* vistaDosMembros();
    void mostrarDados();
    QCoro::Task<> acoesDaMensagem(MensagemDaSala m, QPoint global);
    // Carries out one menu choice (its value) on a message.
    QCoro::Task<> acoesPorValor(MensagemDaSala m, QString valor) {
        return _executar(std::move(m), std::move(valor));
    }
    QCoro::Task<> carregarMembros();
    void fechar();

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void dragEnterEvent(QDragEnterEvent* evento) override;
    void dropEvent(QDropEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    void _montar();
    void _estilizar();
    void _redesenhar();
    void _redesenharTopo();
    void _redesenharFaixas();
    void _redesenharCompositor();
    void _redesenharSugestoes();
    void _redesenharConversa();
    void _posicionarPainel();
    void _enviar();
    void _inserirEmoji(const QString& emoji);
    void _avisar(const QString& texto);
    QCoro::Task<> _buscarCredencial();
    QCoro::Task<> _anexar(QStringList extensoes, QString grupo);
    QCoro::Task<> _emoji(QWidget* ancora);
    QCoro::Task<std::optional<QString>> _escolherEmoji(QWidget* ancora);
    QCoro::Task<> _mencionar();
    QCoro::Task<> _executar(MensagemDaSala m, QString valor);
    QCoro::Task<> _reacaoCompleta(MensagemDaSala m, QWidget* ancora);
    QCoro::Task<std::optional<QString>> _pedirMotivo();
    void _mostrarFixada(const QString& texto);

    std::unique_ptr<SalaPage> _estado;
    bool _embutida = false;
    bool _painelAberto = false;
    bool _estilizando = false;
    double _larguraDoCorpo = 0;

    // Header
    QWidget* _topo = nullptr;
    QPushButton* _perfil = nullptr;
    QWidget* _foto = nullptr;
    QHBoxLayout* _linhaDoTopo = nullptr;
    QLabel* _titulo = nullptr;
    QLabel* _subtitulo = nullptr;
    QToolButton* _membros = nullptr;
    QLabel* _pilula = nullptr;
    QToolButton* _maisOpcoes = nullptr;
    QString _assinaturaDaFoto;

    // Body
    QWidget* _corpo = nullptr;
    QHBoxLayout* _linhaDoCorpo = nullptr;
    QWidget* _coluna = nullptr;
    QWidget* _semAcesso = nullptr;
    QLabel* _erro = nullptr;
    QWidget* _pausada = nullptr;
    QLabel* _textoPausada = nullptr;
    QPushButton* _usarNuvem = nullptr;
    QPushButton* _fixada = nullptr;
    QLabel* _textoFixada = nullptr;
    QLabel* _carregando = nullptr;
    ConversaEntrePessoas* _conversa = nullptr;
    EntradaDesktop* _entrada = nullptr;
    QWidget* _resposta = nullptr;
    QLabel* _textoResposta = nullptr;
    QWidget* _faixaDeAnexos = nullptr;
    QHBoxLayout* _chips = nullptr;
    QString _assinaturaDosChips;
    // The queued pictures' 28 px thumbnails by attachment (decoded off the interface thread,
    // once each; null when the bytes do not draw), and those being decoded.
    QHash<QString, QImage> _miniaturas;
    QSet<QString> _miniaturasPedidas;
    void _pedirMiniatura(const QString& chave, const Json& anexo);
    int _miniaturasDecodificadas = 0;
    QListWidget* _sugestoes = nullptr;
    QString _valorDasSugestoes;
    CompositorDaSala* _compositor = nullptr;
    QWidget* _divisor = nullptr;
    QPointer<QWidget> _painel;
    QString _assinaturaDoPainel;
    std::optional<EquipeApi::Credencial> _credencial;
};
