#pragma once

// The composer's attachment row: the ready attachments in order (a document chip for a
// document, a cropped thumbnail for an image), then the items still being prepared. One row
// 90 high that scrolls sideways (the wheel moves it too), so a long list never grows the
// composer. Plain values in, intent signals out: the home page and a mosaic panel place the
// same row.

#include "core/registros/models.h"
#include "ui/chat/preparo_de_anexos.h"

#include <QList>
#include <QPixmap>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

namespace anexos_do_compositor {

// The row's height and the gap between its items.
inline constexpr int kAltura = 90;
inline constexpr int kEspaco = 10;
// An image thumbnail's side.
inline constexpr int kLadoDaMiniatura = 72;

// The local paths of the pending image attachments, in order, and where the one at
// `indice` of `anexos` falls among them (-1 when that entry is no image or has no path).
QStringList caminhosDasImagens(const QList<ContentPart>& anexos);
int posicaoNasImagens(const QList<ContentPart>& anexos, int indice);

} // namespace anexos_do_compositor

// A 72 by 72 thumbnail of an attached image, cropped to fill, with rounded corners; a small
// round dark close button with a white cross sits over its top-right corner.
class MiniaturaDeAnexo : public QWidget {
    Q_OBJECT
public:
    explicit MiniaturaDeAnexo(ContentPart parte, QWidget* pai = nullptr);
    QToolButton* botaoRemover() const { return _remover; }
    // Whether the file could be read (otherwise a placeholder icon is drawn).
    bool temPrevia() const { return !_previa.isNull(); }

Q_SIGNALS:
    void abrirPedido();
    void removerPedido();

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    QRect _cartao() const;

    ContentPart _parte;
    QPixmap _previa;
    QToolButton* _remover = nullptr;
};

class FaixaDeAnexos : public QScrollArea {
    Q_OBJECT
public:
    explicit FaixaDeAnexos(QWidget* pai = nullptr);

    // Builds the row again; hidden when both lists are empty.
    void definir(const QList<ContentPart>& anexos, const QList<AnexoPtr>& emPreparo);
    // The items in row order.
    QList<QWidget*> itens() const;

Q_SIGNALS:
    // Remove the ready attachment at this index of the list given to `definir`.
    void removerPedido(int indice);
    // Open the image viewer on these paths, starting at `inicio`.
    void abrirImagensPedido(const QStringList& caminhos, int inicio);
    void abrirDocumentoPedido(const ContentPart& parte);
    // The document chip's context menu, at a global screen position.
    void menuDoDocumentoPedido(const ContentPart& parte, const QString& nome, const QPoint& ondeNaTela);
    void removerEmPreparoPedido(const AnexoPtr& anexo);
    void tentarDeNovoPedido(const AnexoPtr& anexo);

protected:
    // A vertical wheel moves the row sideways.
    void wheelEvent(QWheelEvent* evento) override;

private:
    QWidget* _conteudo = nullptr;
    QHBoxLayout* _linha = nullptr;
};
