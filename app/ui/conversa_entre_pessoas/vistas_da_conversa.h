#pragma once

// Small views of a conversation between people: a person's text with its links, the photos of
// one message, the waveform of a voice message and the start of an empty channel.

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class TextoComLinksSelecionavel;
namespace markdown {
class VistaMarkdown;
}

namespace vistas_da_conversa {
// A link from another person is opened or previewed only when it is http(s) with a host and
// no user information: a file:, smb: or custom scheme, or "https://u@h", is not one.
bool linkSeguro(const QUrl& uri);
// The 28 bar heights of a voice message: (7 × i mod 19) + 4.
int alturaDaBarra(int i);
// How many bars are coloured for the played fraction: bar i when fraction ≥ i / 28.
int barrasTocadas(qreal fracao);
} // namespace vistas_da_conversa

namespace comeco_do_canal {
// The trimmed name without one leading run of "#" marks, each of which may be followed by
// white space: "# #  geral" → "geral"; "a#b" stays.
QString nomeSemPrefixoDoCanal(const QString& nome);
} // namespace comeco_do_canal

// A person's message text: selectable, its links marked; a tap on a safe link offers to open
// or copy it, any other link does nothing. Inside a bubble with actions, the text's context
// menu opens the bubble's actions.
class TextoDaConversa : public QWidget {
    Q_OBJECT
public:
    explicit TextoDaConversa(const QString& texto, QWidget* pai = nullptr);
    TextoComLinksSelecionavel* texto() const { return _texto; }
    // What a tap on `uri` does (the link dialog for a safe one; nothing otherwise).
    void tocarLink(const QUrl& uri);
    int dialogosAbertosParaTeste() const { return _dialogos; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TextoComLinksSelecionavel* _texto = nullptr;
    int _dialogos = 0;
};

// An answer of the team's AI, drawn as markdown; only a safe link does anything when tapped.
class TextoDaIa : public QWidget {
    Q_OBJECT
public:
    explicit TextoDaIa(const QString& texto, QWidget* pai = nullptr);
    markdown::VistaMarkdown* vista() const { return _vista; }
    int dialogosAbertosParaTeste() const { return _dialogos; }

private:
    markdown::VistaMarkdown* _vista = nullptr;
    int _dialogos = 0;
};

// The photos of one message: one alone at its own size; two or more in 2 square columns 300
// wide, 3 apart.
class GradeDeFotosDaConversa : public QWidget {
    Q_OBJECT
public:
    explicit GradeDeFotosDaConversa(QList<QWidget*> fotos, QWidget* pai = nullptr);
    static constexpr int kLargura = 300;
    static constexpr int kEspaco = 3;
};

// The fixed waveform of a voice message, coloured up to the played fraction.
class OndaDeAudio : public QWidget {
    Q_OBJECT
public:
    explicit OndaDeAudio(qreal fracao = 0, QWidget* pai = nullptr);
    void definirFracao(qreal fracao);
    qreal fracao() const { return _fracao; }
    QSize sizeHint() const override { return QSize(160, 24); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal _fracao = 0;
};

// The start of an empty channel: its name, its description and "Escrever mensagem".
class ComecoDoCanal : public QWidget {
    Q_OBJECT
public:
    ComecoDoCanal(const QString& canal, const QString& descricao, std::function<void()> aoEscrever,
                  QWidget* pai = nullptr);
};
