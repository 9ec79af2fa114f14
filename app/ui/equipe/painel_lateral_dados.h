#pragma once

// The layout of a profile panel: an optional header with a close button, then a scrolling
// column with the avatar (a camera button on it when the photo may change), the name, a
// status line, the description row, round quick actions, titled sections and the foot
// actions. It draws what it is given and runs the given actions; it decides nothing.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

// One round quick action under the name.
struct AcaoRapidaDoPainel {
    QString icone;
    QString rotulo;
    std::function<void()> acao;
    QString chave;
    bool ativa = false;
};

// One row at the foot; `perigo` draws it in the error colour.
struct AcaoDoRodapeDoPainel {
    QString icone;
    QString rotulo;
    std::function<void()> acao;
    bool perigo = false;
    QString chave;
};

// A titled block: "title · count" and an optional link with a chevron.
class SecaoDoPainel : public QWidget {
    Q_OBJECT
public:
    SecaoDoPainel(const QString& titulo, std::optional<int> contagem, QList<QWidget*> linhas,
                  const QString& rotuloDoLink = {}, std::function<void()> aoLink = {},
                  QWidget* pai = nullptr);
    // "title" or "title · count".
    static QString textoDoTitulo(const QString& titulo, std::optional<int> contagem);
};

// 72 wide: a 46 circle with the icon and the label under it, one tap target.
class _AcaoRapida : public QWidget {
    Q_OBJECT
public:
    explicit _AcaoRapida(AcaoRapidaDoPainel acao, QWidget* pai = nullptr);
    const AcaoRapidaDoPainel& acao() const { return _acao; }

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    AcaoRapidaDoPainel _acao;
};

struct ConteudoDoPainelLateral {
    QString titulo;
    QWidget* avatar = nullptr; // taken over
    QString nome;
    QString subtitulo;
    std::optional<QColor> corDoSubtitulo;
    std::optional<QString> descricao;
    std::function<void()> editarDescricao;
    std::function<void()> mudarFoto;
    QList<AcaoRapidaDoPainel> acoesRapidas;
    QList<QWidget*> secoes; // taken over
    QList<AcaoDoRodapeDoPainel> rodape;
    std::function<void()> fechar;
};

class PainelLateralDeDados : public QWidget {
    Q_OBJECT
public:
    explicit PainelLateralDeDados(QWidget* pai = nullptr);
    // Replaces everything shown with `c`, keeping the scroll position.
    void definir(ConteudoDoPainelLateral c);

private:
    QVBoxLayout* _coluna = nullptr;
    QWidget* _conteudo = nullptr;
};
