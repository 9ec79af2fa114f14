#pragma once

// The plain block the markdown hooks draw until its rich form exists: an image card. It
// never fetches anything by itself: a model's image address is shown as a card that
// opens like a link, so drawing an answer never sends a request the model chose.

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;

// An image of an answer as a card: its description, its host and whether it is
// sensitive; pressing it asks to open the address like a link.
class ImagemDaConversa : public QFrame {
    Q_OBJECT
public:
    // `podeGuardar`: an administrator may keep a sensitive image of a finished answer.
    ImagemDaConversa(const QString& destino, bool sensivel, bool podeGuardar, QWidget* pai = nullptr);
    const QString& destino() const { return _destino; }
    bool sensivel() const { return _sensivel; }

Q_SIGNALS:
    void abrirPedido(const QString& destino);
    void guardarPedido(const QString& destino);

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    QString _destino;
    bool _sensivel = false;
};
