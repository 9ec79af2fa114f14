#pragma once

// The one-row message composer of a business conversation (and of any host that wants the
// same row): a leading control, the emoji button, an optional AI-mode chip, the growing text
// field (or the host's recording strip), an optional extra button, and one button that is
// either "send" or "record". It decides nothing about the conversation: the host owns the
// attachments, the recording and every action, and calls definir() again when they change.
// The send or record button follows the field by itself.

#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QMenu;
class QPlainTextEdit;

struct AcaoAnexoMensagens {
    QString chave;
    QString rotulo; // Portuguese; the menu translates it
    QString icone;  // an interface icon name
    std::function<void()> aoTocar;
    bool novoGrupo = false;
};

// The attach button and its menu; nothing at all for an empty list.
class MenuAnexosMensagens : public QToolButton {
    Q_OBJECT
public:
    MenuAnexosMensagens(QList<AcaoAnexoMensagens> acoes, QString idioma, bool habilitado,
                        QWidget* pai = nullptr);
    // The menu as it opens (the caller owns it).
    QMenu* montarMenu(QWidget* pai);
    // The colour of an entry's icon by its place: blue, purple, orange, teal, then again.
    static QColor corDaPosicao(int indice);

private:
    QList<AcaoAnexoMensagens> _acoes;
    QString _idioma;
};

// The AI-mode chip: the current mode's label (short in a narrow window) and its menu.
class ModoDoCompositorMensagens : public QToolButton {
    Q_OBJECT
public:
    struct Entradas {
        QString modo;
        QString idioma;
        bool podeAutomatico = false;
        bool habilitado = true;
        std::function<void(QString)> aoEscolher;
    };
    explicit ModoDoCompositorMensagens(Entradas e, QWidget* pai = nullptr);
    // The label for a window this wide, with the chip's maximum width.
    void ajustarA(int larguraDaJanela);
    QMenu* montarMenu(QWidget* pai);

private:
    Entradas _e;
};

class CompositorMensagensCompacto : public QWidget {
    Q_OBJECT
public:
    struct Entradas {
        QWidget* inicio = nullptr;        // taken over; may be null
        QWidget* seletorDeModo = nullptr; // taken over; may be null
        std::function<void()> aoEnviar;
        std::function<void()> aoGravar; // none: no record button
        std::function<void(QString)> aoMudar;
        QString idioma;
        bool habilitado = true;
        bool nota = false;
        bool temAnexos = false;
        QWidget* gravacao = nullptr; // taken over; stands in the field's place
        QWidget* extra = nullptr;    // taken over
        QString chaveDoCampo = QStringLiteral("mensagens-campo");
        QString chaveDoEnviar = QStringLiteral("mensagens-enviar");
        QString chaveDoMicrofone = QStringLiteral("mensagens-microfone");
        QString chaveDoEmoji = QStringLiteral("mensagens-emoji");
        std::function<void(QWidget*)> aoEmoji;
    };
    explicit CompositorMensagensCompacto(QWidget* pai = nullptr);

    // Applies new inputs; the text and the focus of the field stay.
    void definir(Entradas e);
    QPlainTextEdit* campo() const { return _campo; }
    QToolButton* botaoDeAcao() const { return _acao; }
    QToolButton* botaoDeEmoji() const { return _emoji; }
    // The button is the record button now.
    bool gravarAgora() const;

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _montar();
    void _decidirBotao();
    void _ajustarAltura();
    void _aoTocarAcao();

    Entradas _e;
    QHBoxLayout* _linha = nullptr;
    QPlainTextEdit* _campo = nullptr;
    QToolButton* _emoji = nullptr;
    QToolButton* _acao = nullptr;
    QList<QPointer<QWidget>> _dados; // the host's pieces placed last time
    int _faixa = -1;                 // the width band the row was laid out for
};
