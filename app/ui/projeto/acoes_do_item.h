#pragma once

// What the project panel offers on one entry of its tree: the item menu's choices in their
// order (which depend on the entry's kind and on what the panel may do), and the small rules
// the item operations share (which names are text, a path's parent and whether a path lies
// inside another).

#include "core/projetos/arquivos_do_projeto.h"

#include <QList>
#include <QString>
#include <optional>

namespace acoes_do_item {

// The item menu's choices.
enum class AcaoItem {
    abrir,
    visualizar,
    baixar,
    copiarCaminho,
    mostrarNaPasta,
    abrirEmIde,
    abrirNoLumora,
    abrirNoNavegador,
    executar,
    testar,
    novoArquivo,
    novaPasta,
    renomear,
    excluir,
};

// One entry of the item menu; an entry without a choice is a divider.
struct EntradaDoMenuDoItem {
    std::optional<AcaoItem> acao;
    QString rotulo; // translated
    QString icone;  // interface icon name
    bool perigo = false;
    // The key the menu row is found by ("item-" + it).
    QString chave;
};

// What the panel may do with the entry: `podeEditar` (no change running and the files door
// set to allow), `aqui` (a local folder of this device that exists), `executavel` and
// `testavel` (a command runs or tests the file).
struct CondicoesDoItem {
    bool podeEditar = false;
    bool aqui = false;
    bool executavel = false;
    bool testavel = false;
};

// The menu's entries, in order: open (folder) or edit (file); view (files the viewer shows);
// save a copy (files); copy the path; show in the folder and open in another editor (here);
// open in the program's own preview and in the browser (pages); a divider then run and test
// (files that run or test); a divider then new file and new folder (folders, when the panel
// can edit); a divider then rename and delete (when the panel can edit).
QList<EntradaDoMenuDoItem> opcoesDoItem(const arquivos_do_projeto::ItemArquivo& item,
                                        const CondicoesDoItem& condicoes);

// The file's extension (lower-cased, without the dot) is one of the 44 text kinds whose
// bytes the viewer is given as text.
bool arquivoTextual(const QString& nome);

// The text before the last "/" or "\" (whichever comes later); a separator at the first
// character leaves the root ("/" for "/a.txt"); no separator leaves the path itself.
QString pastaPai(const QString& caminho);

// The ceiling of one file dropped into the project from the system: 20 MiB.
inline constexpr qint64 kTetoDoArquivoSoltado = 20'971'520;

} // namespace acoes_do_item
