#pragma once

// The sheet of one configured MCP server: what it is, its category and use tags, the tools it
// listed with a search over them, the catalogue's skills it serves, and where it runs (its
// command or address, secrets redacted). The tools and skills are those of when it opened.

#include "core/base/json.h"
#include "core/mcp/mcp.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QVBoxLayout;

class FichaDoServidorMcp : public QDialog {
    Q_OBJECT
public:
    struct Conteudo {
        ServidorMcp servidor;
        QList<FerramentaMcp> ferramentas;
        // "utilidade" or "sistema".
        QString categoria;
        // The catalogue's skills this server serves ("nome", "ligada").
        QList<Json> adicionais;
        // Makes the server's events card; none for a server without the event tools.
        std::function<QWidget*()> cartaoDeEventos;
    };
    // `abrirHabilidade` opens a skill's sheet over this one; none shows the chips only.
    FichaDoServidorMcp(Conteudo conteudo, std::function<void(QWidget*, Json)> abrirHabilidade,
                       QWidget* pai = nullptr);

    // The tools the search keeps now, in the server's order.
    QStringList ferramentasMostradas() const { return _mostradas; }
    // Pressed "Renomear" (the sheet closed for it).
    bool pediuRenomear() const { return _pediuRenomear; }
    // Pressed "Editar" (the sheet closed for it).
    bool pediuEditar() const { return _pediuEditar; }

private:
    void _filtrar(const QString& busca);

    Conteudo _c;
    QStringList _mostradas;
    QLabel* _contagem = nullptr;
    QVBoxLayout* _grade = nullptr;
    bool _pediuRenomear = false;
    bool _pediuEditar = false;
};

namespace ficha_do_servidor_mcp {
// A tool matches when the trimmed, lower-cased search is empty or inside its readable title,
// name and description.
bool ferramentaCorresponde(const FerramentaMcp& ferramenta, const QString& busca);
// What the sheet says of where the server runs; secrets inside a command or an address are
// redacted.
QString ondeRoda(const ServidorMcp& servidor);
} // namespace ficha_do_servidor_mcp
