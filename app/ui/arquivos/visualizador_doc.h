#pragma once

// The document viewer: a full page showing what the AI read from a document attached to a
// message (the text extracted from the file), or why nothing could be read; a PDF shows its
// pages as drawn first, with the text a button away. Opened from the document chips of the composer and of
// the person's messages.

#include "core/registros/models_partes.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class PaginasPdf;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace visualizador_doc {

// The text the page shows for `parte` (a "doc" part), blocking file work: none when the part
// was not read when attached; else the side ".txt" file beside its copy when there is one
// (blank or not); else a fresh reading of the copy when that gives text; else none.
std::optional<QString> carregarTexto(const ContentPart& parte);

// Pushes the page for `parte` on the root navigator; completes when the page closes.
QCoro::Task<> abrirDocumento(QWidget* contexto, ContentPart parte);

} // namespace visualizador_doc

class VisualizadorDoc : public QWidget {
    Q_OBJECT
public:
    explicit VisualizadorDoc(ContentPart parte, QWidget* pai = nullptr);
    ~VisualizadorDoc() override;

    enum class Estado { carregando, texto, semTexto };
    // Whether the text the AI read was there (texto) or not (semTexto); a PDF also shows its pages.
    Estado estado() const { return _estado; }
    // A PDF's pages (none for other documents), and whether they are the view shown.
    PaginasPdf* paginas() const { return _paginas; }
    bool mostraPaginas() const;
    const ContentPart& parte() const { return _parte; }
    // The action "Abrir fora do app": the copy goes to the system's default application, unless
    // its name or the copy's is of a program (visualizador_midia::extensaoExecutavel), which is
    // refused with a notice.
    void abrirFora();
    void fechar();

Q_SIGNALS:
    // Once, when the page closes or goes away.
    void fechou();
    // The loading ended (the page shows text or the failure body).
    void carregou();

private:
    QCoro::Task<> _carregar();
    void _mostrar(const std::optional<QString>& texto);
    // The text the AI read, or the body saying nothing could be read.
    QWidget* _corpoDoTexto(const std::optional<QString>& texto);
    void _verAsPaginas(bool paginas);

    ContentPart _parte;
    Estado _estado = Estado::carregando;
    bool _fechado = false;
    QStackedWidget* _corpo = nullptr;
    // A PDF's two views: its pages and the text, with the buttons that choose between them.
    QStackedWidget* _vistas = nullptr;
    PaginasPdf* _paginas = nullptr;
    QPushButton* _verPaginas = nullptr;
    QPushButton* _verTexto = nullptr;
};
