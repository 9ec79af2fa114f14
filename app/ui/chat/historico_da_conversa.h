#pragma once

// The pieces of one row of the chat history: the turn divider between an answer and the
// next prompt, the day separator, the body-width wrapper that follows the chat layout
// preference, and the row itself (divider, separator, message and, under an answer that
// ran a task or edited files, the action accordion). The page decides what each row holds
// and when its message is built again (see ChatPage and chat_page::LinhaDoHistorico).

#include "core/registros/models.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class MessageView;
class QHBoxLayout;
class QVBoxLayout;

namespace divisor_turno {
// The previous message is an answer and the current one a prompt, by their roles (none: no
// previous message).
bool separarTurnos(const QString* papelAnterior, const QString& papelAtual);
} // namespace divisor_turno

namespace chat_page {
// The local date of an instant (UTC milliseconds).
QDate diaLocal(qint64 ms);
// No previous message, or the two creation instants fall on different local days.
bool mudouDeDia(std::optional<qint64> criadaAnterior, qint64 criadaAtual);
// "Hoje", "Ontem", or "3 de mar" (with " de 2023" for another year than the present's).
QString rotuloDoDia(qint64 instanteMs, qint64 agoraMs);
} // namespace chat_page

// A thin horizontal rule with space around it.
class DivisorDeTurno : public QWidget {
    Q_OBJECT
public:
    explicit DivisorDeTurno(QWidget* pai = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;
};

// The day label centred between two rules.
class SeparadorDeDia : public QWidget {
    Q_OBJECT
public:
    explicit SeparadorDeDia(qint64 instanteMs, QWidget* pai = nullptr);
    void definir(qint64 instanteMs);
    QString rotulo() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    qint64 _instante;
};

// The body-width band across a row: "boxed" centres what it holds up to 980 wide; "full" lets
// it take the width, with a small side margin (larger on the right). Any other value counts as
// "boxed". `linha` holds a stretch, what the band holds and a stretch; `limitar` gives the
// held part its widest. Returns the value kept ("boxed" or "full").
QString aplicarFaixaDoMiolo(QHBoxLayout* linha, const QString& layout,
                            const std::function<void(int)>& limitar);

// A widget in the body-width band (see aplicarFaixaDoMiolo).
class MioloDaConversa : public QWidget {
    Q_OBJECT
public:
    MioloDaConversa(QWidget* filho, const QString& layout, QWidget* pai = nullptr);
    void definirLayout(const QString& layout);
    const QString& layout() const { return _layout; }
    QWidget* filho() const { return _filho; }
    QSize sizeHint() const override;

private:
    QWidget* _filho;
    QHBoxLayout* _linha;
    QString _layout;
};

class ColunaDoMiolo;

// One row of the history, identified "viva-" and the message id. Its parts stand in one
// column in the body-width band, laid out by the row itself: no widget in between that would
// only arrange them (each is one more to walk, lay out and paint at every frame of an answer
// that streams).
class LinhaDoHistoricoView : public QWidget {
    Q_OBJECT
public:
    LinhaDoHistoricoView(const QString& mensagemId, MessageView* vista, const QString& layout,
                         QWidget* pai = nullptr);
    MessageView* vista() const { return _vista; }
    void definirLayout(const QString& layout);
    const QString& layout() const { return _layout; }
    // Shows or hides the turn divider.
    void definirDivisor(bool mostrar);
    // The day separator for that instant, or none.
    void definirSeparador(std::optional<qint64> instante);
    // The unread divider above the message ("3 mensagens não lidas"), or none.
    void definirNaoLidas(std::optional<qint64> naoLidas);
    // The accordion under the message (the row owns it), or none.
    void definirSanfona(QWidget* sanfona);
    QWidget* sanfona() const { return _sanfona; }
    // Signature of the accordion last placed (the page compares it).
    QString assinaturaDaSanfona;

private:
    QString _id;
    QHBoxLayout* _linha = nullptr;
    ColunaDoMiolo* _coluna = nullptr;
    QString _layout;
    MessageView* _vista = nullptr;
    DivisorDeTurno* _divisor = nullptr;
    SeparadorDeDia* _separador = nullptr;
    QWidget* _naoLidas = nullptr;
    std::optional<qint64> _quantasNaoLidas;
    QPointer<QWidget> _sanfona;
};
