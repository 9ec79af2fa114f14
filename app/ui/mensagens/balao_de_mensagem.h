#pragma once

// One message of a business conversation on screen: the bubble (side, author line, quote,
// medium, labels, text or its cover, placeholder, send check, failure, time row with the
// delivery tick, reactions, the "more" tool and the message menu), the medium inside it, and
// the "needs you" strip the conversation shows under its header. Everything a customer wrote
// (texts, names, file names) is shown as plain text; a received file is never opened or run
// from here: it goes to the media viewer or to the desktop file menu, which asks first for a
// file that could run.

#include "mensagens/conversa/controle_conversa_mensagens.h"
#include "mensagens/conversa/conversa_mensagens.h"
#include "ui/arquivos/visualizador_midia.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class ControleDeMidia;
class OndaDeAudio;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;

struct EntradasDoBalao {
    QPointer<ControleConversaMensagens> controle;
    MensagemMsg mensagem;
    std::optional<MensagemMsg> citada;
    std::optional<ContaMensageiro> conta;
    QString nomeDoContato;
    QString contaLumora;
    bool iniciaBloco = true;
    bool fixada = false;
    // Each missing callback removes its menu entry and hover tool.
    std::function<void()> aoResponder;
    std::function<void()> aoFixar;
    std::function<void()> aoEncaminhar;
    std::function<void()> aoReagir;
    std::function<void(QString)> aoEscolherReacao;
    std::function<void()> aoNotaInterna;
    std::function<void(QPoint)> aoReagirNoPonto;
    std::function<void()> aoVerificarEnvio;
    // Where a voice note or an audio file plays (none: this computer's sound output).
    std::function<ControleDeMidia*(QObject*)> fabricaDeTocador;
};

// The medium of one message: an image or sticker inline, else a card (audio, video, document;
// a PDF with the cover of its first page). Its bytes come only through the controller and are
// forgotten as soon as the controller stops holding the conversation.
class MidiaDoBalao : public QWidget {
    Q_OBJECT
public:
    using FabricaDeTocador = std::function<ControleDeMidia*(QObject*)>;
    MidiaDoBalao(ControleConversaMensagens* controle, MensagemMsg mensagem, QWidget* pai = nullptr,
                 FabricaDeTocador fabricaDeTocador = {});
    ~MidiaDoBalao() override;

    bool temBytes() const { return _bytes.has_value(); }
    bool baixando() const { return _baixando; }
    std::optional<QString> falha() const { return _falha; }
    // The drawn size of the inline image (empty before it decoded).
    QSize tamanhoDaImagem() const { return _imagem.size(); }
    bool temCapa() const { return !_capa.isNull(); }
    // The medium's bytes: held, else fetched through the controller; none without custody.
    QCoro::Task<std::optional<QByteArray>> baixar();
    // A tap: plays or pauses an audio, opens any other medium in the media viewer.
    void tocarOuAbrir();
    // Audio: plays, pauses, or resumes where it paused; after the end it starts over.
    QCoro::Task<> tocarAudio();
    // Audio: moves the playback to `fracao` (0 to 1) of its length.
    void irPara(double fracao);
    bool tocando() const { return _tocando; }
    qint64 posicao() const { return _posicao; }
    qint64 duracao() const { return _duracao; }
    // Position over length, 0 to 1 (0 while the length is under a millisecond).
    double progresso() const;
    ControleDeMidia* tocador() const { return _tocador; }
    // The desktop file menu at a screen position.
    void abrirMenuDoArquivo(QPoint naTela);

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;

private:
    bool _custodia() const;
    void _conferirCustodia();
    void _montar();
    QCoro::Task<> _capaPdf();
    QCoro::Task<std::optional<QString>> _emArquivo();
    MidiaVisualizavel _item() const;

    QPointer<ControleConversaMensagens> _controle;
    MensagemMsg _mensagem;
    std::optional<QByteArray> _bytes;
    bool _baixando = false;
    std::optional<QString> _falha;
    QPixmap _imagem;
    QImage _capa;
    FabricaDeTocador _fabricaDeTocador;
    ControleDeMidia* _tocador = nullptr;
    qint64 _posicao = 0;
    qint64 _duracao = 0;
    bool _tocando = false;
    bool _carregado = false; // a file was given to the player: the next tap resumes
    QPointer<OndaDeAudio> _onda;
    QPointer<QSlider> _barra;
    void _criarTocador();
    void _mostrarProgresso();
    QVBoxLayout* _coluna = nullptr;
    QWidget* _conteudo = nullptr;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};

// The cover of a hidden message: the line and "Ver mensagem", which reveals the text.
class ConteudoOcultado : public QWidget {
    Q_OBJECT
public:
    explicit ConteudoOcultado(const QString& texto, QWidget* pai = nullptr);
    bool revelado() const;
    void alternar();

private:
    QLabel* _texto = nullptr;
    QPushButton* _botao = nullptr;
    bool _revelado = false;
};

// "Precisa de você": a conversation waits for a person; the reason as its tooltip and, when
// given, "Devolver à IA".
class ChipPrecisaDeVoce : public QFrame {
    Q_OBJECT
public:
    ChipPrecisaDeVoce(const QString& motivo, std::function<void()> aoDevolver, QWidget* pai = nullptr);
};

class BalaoDeMensagem : public QWidget {
    Q_OBJECT
public:
    explicit BalaoDeMensagem(EntradasDoBalao entradas, QWidget* pai = nullptr);

    const MensagemMsg& mensagem() const { return _e.mensagem; }
    bool nota() const { return _e.mensagem.interna; }
    bool doCliente() const { return _e.mensagem.autorEfetivo() == u"visitante"; }
    // The message menu's values in order; empty when no menu opens.
    QStringList entradasDoMenu() const;
    // What the menu's choice does, only while the bubble is on screen and the controller
    // current.
    void escolher(const QString& valor, QPoint ponto = {});
    // The tick drawn (none for a customer's message or a note) and its colour.
    std::optional<conversa_mensagens::Tique> tique() const;
    static QColor corDoTique(conversa_mensagens::Tique t);
    MidiaDoBalao* midia() const { return _midia; }
    // Opens the message menu at a screen position.
    void abrirMenu(QPoint naTela);

protected:
    void contextMenuEvent(QContextMenuEvent* evento) override;
    void enterEvent(QEnterEvent* evento) override;
    void leaveEvent(QEvent* evento) override;

private:
    void _montarNota();
    void _montarBalao();
    bool _temFerramentas() const;
    conversa_mensagens::AcoesDoBalao _acoes() const;

    EntradasDoBalao _e;
    MidiaDoBalao* _midia = nullptr;
    QToolButton* _mais = nullptr;
};
