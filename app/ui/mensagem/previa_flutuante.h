#pragma once

// Floating previews: a card over the window that shows rich content about what the
// pointer rests on (a linked page, an action's picture), and the selectable plain text
// of people's messages whose safe web links are underlined, open on a click and preview
// their page after the pointer rests on them for 350 ms (for 8 s at most).

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

#include "core/texto/links_no_texto.h"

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
    QFrame* previa() const { return _previa; }
    const QUrl& uriDaPrevia() const { return _uriDaPrevia; }

    // The pointer rests on a link (as the text reports it), leaves it, or presses long.
    void _agendar(const QUrl& uri, const QPoint& global);
    void _mostrar(const QUrl& uri, const QPoint& global);
    void _esconder();

private:
    void _prepararTexto();
    QString _html() const;

    QString _textoOriginal;
    QList<links_no_texto::ParteDoTexto> _partes;
    std::function<void(const QUrl&)> _aoAbrir;
    Conteudo _conteudo;
    TextoRico* _texto = nullptr;
    relogio::Temporizador* _espera = nullptr;
    relogio::Temporizador* _fim = nullptr;
    QUrl _uriAgendada;
    QPoint _pontoAgendado;
    QUrl _uriDaPrevia;
    QPointer<QFrame> _previa;
};
