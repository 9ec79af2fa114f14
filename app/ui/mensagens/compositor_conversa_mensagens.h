#pragma once

// The bottom of a business conversation: what may be written there (nothing for a reader, a
// strip once the channel's reply window closed, else the composer), the reply and the
// internal-note modes, the quoted message, the files waiting to go, the draft that follows
// the field, and the sends. Nothing leaves for the customer but by the person's own send;
// a send that fails before the server took it puts the text back.

#include "core/fila_prompts/anexos.h"
#include "mensagens/conversa/controle_conversa_mensagens.h"
#include "mensagens/registros_mensagens.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AtendimentoDaConversa;
class CompositorMensagensCompacto;
class ConversaMensagensView;
class EntradaDesktop;
class GravadorDeAudio;
class Preferencias;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
namespace relogio {
class Temporizador;
}

class CompositorConversaMensagens : public QWidget {
    Q_OBJECT
public:
    struct Anexo {
        QByteArray bytes;
        QString mime;
        QString nome;
        bool voz = false; // a recorded voice note
    };
    // Where voice notes are recorded (none: this computer's microphone).
    using FabricaDeGravador = std::function<std::unique_ptr<GravadorDeAudio>()>;
    static constexpr qint64 kMaiorAnexo = 16'777'216;
    // A recording this small holds no voice: it is dropped without a word.
    static constexpr qint64 kMenorGravacao = 800;
    static constexpr qint64 kPausaDoRascunhoMs = 800;
    static constexpr int kMaximoDeRecentes = 24;

    CompositorConversaMensagens(ConversaMensagensView* vista, ControleConversaMensagens* controle,
                                QString contaDaTela, Preferencias* preferencias, QWidget* pai = nullptr,
                                FabricaDeGravador fabricaDeGravador = {});
    ~CompositorConversaMensagens() override;

    // The conversation record as the view read it last; after a reading, the stored draft
    // comes into the field when it holds nothing unsaved.
    void definirConversa(const std::optional<ConversaMsg>& conversa, bool depoisDeLer);
    // The view's session ended: everything written here is dropped.
    void esquecer();
    void redesenhar();
    // The thread's reply action: quote it and write.
    void responder(const MensagemMsg& mensagem);
    void entrarEmNota();
    void focar();

    QPlainTextEdit* campo() const;
    bool modoNota() const { return _modoNota; }
    bool enviando() const { return _enviando; }
    const std::optional<MensagemMsg>& respondendo() const { return _respondendo; }
    const QList<Anexo>& pendentes() const { return _anexos; }
    QString rascunhoSalvo() const { return _rascunhoSalvo; }
    CompositorMensagensCompacto* compacto() const { return _compacto; }

    QCoro::Task<> enviar();
    // Picked, pasted or dropped files, checked and read into the files waiting to go.
    QCoro::Task<> prepararArquivos(QList<ArquivoEscolhido> arquivos);
    // The composer's emoji action; `anchor` is the emoji button.
    QCoro::Task<> abrirEmoji();
    // Puts an emoji over the field's selection (appended without one), caret after it.
    void inserirEmoji(const QString& emoji);
    QCoro::Task<> salvarRascunho();
    QCoro::Task<> escolherModelo();
    // The text the field holds that no save has kept yet, with the draft it replaces; none
    // when there is nothing to keep (the screen saves it once more as it closes).
    std::optional<std::pair<QString, QString>> rascunhoPorSalvar() const;

    // The microphone button, and the send button while recording: starts a voice note, or
    // stops it and sends it.
    QCoro::Task<> alternarGravacao();
    // Stops the recording and sends it when `enviar`; its file is deleted either way. A
    // voice note that could not be sent stays among the files waiting to go.
    QCoro::Task<> pararGravacao(bool enviar);
    // Drops a recording in progress (the session ended, the screen closes) and deletes it.
    void abandonarGravacao();
    bool gravando() const { return _inicioGravacao.has_value(); }
    EntradaDesktop* entradaDesktop() const { return _entrada; }

    // The AI's draft of the conversation record: "Usar e revisar" takes it into the field for
    // the person to review and send; either choice removes the stored draft.
    void usarRascunhoDaIa();
    QCoro::Task<> descartarRascunhoDaIa();
    QString agenteDaSugestao() const { return _agenteDaSugestao; }
    // The canned replies offered for the "/" typed in the field (none: no strip).
    QWidget* faixaDeAtalhos() const { return _atalhosMontados; }
    // Below this width the quick-reply button stays in the attachment menu only.
    static constexpr int kLarguraDoBotaoRapido = 470;

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _redesenhar();
    QByteArray _chaveDoDesenho() const;
    QByteArray _desenhado;
    AtendimentoDaConversa* _painel() const;
    void _seguirPainel();
    void _montarAtalhos();
    QWidget* _montarRascunhoDaIa(const Json& sugestao);
    void _abrirRespostasRapidas(QWidget* ancora);
    bool _largoParaBotaoRapido() const;
    bool _sessao() const;
    void _digitou();
    QCoro::Task<> _salvarUmaVez();
    QCoro::Task<> _enviarNota(QString texto);
    QCoro::Task<bool> _enviarArquivo(Anexo anexo);
    QCoro::Task<> _enviarPendentes();
    QCoro::Task<> _selecionar(QString grupo, QStringList extensoes);
    QCoro::Task<> _aplicarModo(QString modo);
    QCoro::Task<> _sugerir();
    void _avisarErro(std::exception_ptr erro);
    void _montarTravado(const QString& chave, const QString& texto, bool modelo, bool nota);
    void _montarCompositor();
    void _esvaziar();
    QString _chaveDasPreferencias() const;

    QPointer<ConversaMensagensView> _vista;
    QPointer<ControleConversaMensagens> _controle;
    QString _contaDaTela;
    Preferencias* _preferencias = nullptr;
    std::optional<ConversaMsg> _conversa;
    bool _modoNota = false;
    bool _enviando = false;
    bool _sugerindo = false;
    std::optional<MensagemMsg> _respondendo;
    QList<Anexo> _anexos;
    QStringList _sugestoes;
    QString _agenteDaSugestao;
    QString _rascunhoSalvo;
    bool _avisouConflito = false;
    // A save met another window's draft: the next reading's draft becomes the one expected,
    // so the text of this editor is not locked out of every later save.
    bool _emConflito = false;
    bool _salvando = false;
    bool _salvarDeNovo = false;
    QStringList _emojisRecentes;
    QStringList _emojisFavoritos;
    relogio::Temporizador* _timerRascunho = nullptr;
    QVBoxLayout* _coluna = nullptr;
    QWidget* _acima = nullptr;
    QWidget* _faixaAtalhos = nullptr;
    QPointer<QWidget> _atalhosMontados;
    QByteArray _chaveDosAtalhos;
    QPointer<AtendimentoDaConversa> _painelSeguido;
    QMetaObject::Connection _ligacaoDoPainel;
    bool _painelTinhaAtalhos = false;
    bool _largo = false;
    CompositorMensagensCompacto* _compacto = nullptr;
    QWidget* _travado = nullptr;
    EntradaDesktop* _entrada = nullptr;
    FabricaDeGravador _fabricaDeGravador;
    std::shared_ptr<GravadorDeAudio> _gravador;
    QString _caminhoGravacao;
    std::optional<qint64> _inicioGravacao; // on the program's clock, while recording
    bool _iniciandoGravacao = false;
    relogio::Temporizador* _timerGravacao = nullptr;
    QPointer<QLabel> _tempoGravado;
    QWidget* _montarGravacao();
    QString _textoDaGravacao() const;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};
