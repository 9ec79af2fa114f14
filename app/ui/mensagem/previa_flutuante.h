#pragma once

// Floating previews: a card over the window that shows rich content about what the
// pointer rests on (a linked page, an action's picture), and the selectable plain text
// of people's messages whose safe web links are underlined, open on a click and preview
// their page after the pointer rests on them for 350 ms (for 8 s at most).

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

#include "core/app_state/servicos.h"
#include "core/texto/links_no_texto.h"

class QLabel;
class QVBoxLayout;
class TextoRico;
namespace relogio {
class Temporizador;
}

namespace previa_flutuante {
inline constexpr int esperaMs = 350;
inline constexpr int duracaoMs = 8000;
// Where the card of `cartao` size goes in an overlay of `area` size, anchored at a point:
// at most min(300, W - 16) wide and H - 16 high, 14 above the point, 8 inside the edges.
QRect posicaoDaPrevia(const QSize& area, const QSize& cartao, const QPoint& ancora);
// The shared look of the card, as a style sheet for a frame named `nome`.
QString decoracao(const QString& nome);
} // namespace previa_flutuante

// The floating card of one owner widget: shown after the pointer rests 350 ms (or at once
// for a long press) and for 8 s at most; hidden when asked, and when a scroll area that
// holds the owner scrolls. Never over a dialog that covers the owner's window.
class PreviaFlutuante : public QObject {
    Q_OBJECT
public:
    using Conteudo = std::function<QWidget*()>;
    explicit PreviaFlutuante(QWidget* dono);
    ~PreviaFlutuante() override;

    void agendar(Conteudo conteudo, const QPoint& global);
    void mostrar(Conteudo conteudo, const QPoint& global);
    void esconder();
    // The card while shown.
    QFrame* cartao() const { return _cartao; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void _posicionar();

    QWidget* _dono;
    relogio::Temporizador* _espera = nullptr;
    relogio::Temporizador* _fim = nullptr;
    Conteudo _agendado;
    QPoint _ponto;
    QPointer<QFrame> _cartao;
    QPointer<QWidget> _conteudo;
    QList<QMetaObject::Connection> _rolagens;
};

// The preview of a linked page, 300 wide: its picture, the site's icon (a globe without
// one), the site's name and host, the title, the description and the address. While the
// account server is asked, and when it has no preview, the host and the given title
// (unless that is the address itself). The picture and the icon are decoded and cut on a
// worker: the card shows them when they are ready, a card gone by then gets nothing.
class CartaoPreviaDeLink : public QFrame {
    Q_OBJECT
public:
    static constexpr int largura = 296;
    // The page's preview is fetched and read in `previas`.
    CartaoPreviaDeLink(const QUrl& uri, const QString& titulo, QWidget* pai = nullptr,
                       PreviasDeLink& previas = servicos::previasDeLink());

    // "link-previa-carregando", "link-previa-rica" or "link-previa-simples".
    QString estado() const { return objectName(); }
    // The texts shown, top to bottom (site line, title, description, address).
    QStringList textos() const;

private:
    // The picture cut to the card's top and the site's icon, each null when its bytes are
    // none or no image.
    struct Figuras {
        QImage capa;
        QImage icone;
    };
    void _montar();
    // Decodes the entry's bytes unless those very bytes are decoded or on their way.
    void _pedirFiguras(const std::optional<QByteArray>& imagem, const std::optional<QByteArray>& icone);
    QCoro::Task<> _decodificar(QByteArray imagem, QByteArray icone, quint64 vez);

    PreviasDeLink& _previas;
    QUrl _uri;
    QString _titulo;
    Figuras _figuras;
    // The bytes the pictures are (or are being) decoded from, and which decoding is the last.
    QByteArray _imagemPedida;
    QByteArray _iconePedido;
    quint64 _vezDasFiguras = 0;
    QVBoxLayout* _coluna = nullptr;
    QWidget* _miolo = nullptr;
};

class TextoComLinksSelecionavel : public QWidget {
    Q_OBJECT
public:
    using Conteudo = std::function<QWidget*(const QUrl&)>;
    TextoComLinksSelecionavel(const QString& texto, std::function<void(const QUrl&)> aoAbrir,
                              Conteudo conteudoDaPrevia, QWidget* pai = nullptr);
    ~TextoComLinksSelecionavel() override;

    void definirTexto(const QString& texto);
    const QList<links_no_texto::ParteDoTexto>& partes() const { return _partes; }
    TextoRico* texto() const { return _texto; }
    // The preview card when shown.
    QFrame* previa() const;
    const QUrl& uriDaPrevia() const { return _uriDaPrevia; }

    // The pointer rests on a link (as the text reports it), leaves it, or presses long.
    void _agendar(const QUrl& uri, const QPoint& global);
    void mostrarParaTeste(const QUrl& uri, const QPoint& global);

private:
    void _prepararTexto();
    QString _html() const;
    PreviaFlutuante::Conteudo _conteudoDe(const QUrl& uri);

    QString _textoOriginal;
    QList<links_no_texto::ParteDoTexto> _partes;
    std::function<void(const QUrl&)> _aoAbrir;
    Conteudo _conteudo;
    TextoRico* _texto = nullptr;
    PreviaFlutuante* _previa = nullptr;
    QUrl _uriDaPrevia;

    void _esconder();
};
