/*
 * Turns one tree entry and the panel's conditions into the menu's rows as plain data; nothing is
 * run, opened or deleted here. The rows are appended strictly in the order they are shown, and
 * each group depends on the entry's kind, its name or a condition flag. The two path helpers below
 * work on text alone and never look at the disk.
 */
#include "ui/projeto/acoes_do_item.h"

#include "core/documentos/documentos.h"
#include "core/documentos/previa.h"
#include "core/texto/idioma.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace acoes_do_item {

QList<EntradaDoMenuDoItem> opcoesDoItem(const arquivos_do_projeto::ItemArquivo& item,
                                        const CondicoesDoItem& condicoes) {
    QList<EntradaDoMenuDoItem> entradas;
    // Labels come in untranslated and pass through idioma::t here, while `chave` is stored as
    // given, so a row can be found by its key in whichever language is shown.
    auto entrada = [&entradas](AcaoItem acao, const QString& rotulo, const QString& icone,
                               const QString& chave, bool perigo = false) {
        entradas.append(EntradaDoMenuDoItem{acao, idioma::t(rotulo), icone, perigo, chave});
    };
    // A divider is a default-built entry, whose empty `acao` marks it. Each one is added only
    // inside a branch that goes on to add at least one choice, so the menu never ends in a divider
    // or shows two in a row.
    auto divisor = [&entradas] { entradas.append(EntradaDoMenuDoItem{}); };
    const bool arquivo = !item.pasta;
    if (item.pasta)
        entrada(AcaoItem::abrir, u"Abrir pasta"_s, u"pasta"_s, u"abrir"_s);
    else
        entrada(AcaoItem::abrir, u"Editar arquivo"_s, u"editar"_s, u"abrir"_s);
    if (arquivo && arquivoPodeSerVisualizado(item.nome))
        entrada(AcaoItem::visualizar, u"Visualizar"_s, u"olho"_s, u"visualizar"_s);
    if (arquivo) entrada(AcaoItem::baixar, u"Baixar para este aparelho"_s, u"baixar"_s, u"baixar"_s);
    entrada(AcaoItem::copiarCaminho, u"Copiar caminho"_s, u"copiar"_s, u"copiar-caminho"_s);
    if (condicoes.aqui) {
        entrada(AcaoItem::mostrarNaPasta, u"Mostrar na pasta"_s, u"pasta"_s, u"mostrar-na-pasta"_s);
        entrada(AcaoItem::abrirEmIde, u"Abrir em outro editor"_s, u"abrirFora"_s, u"abrir-em-ide"_s);
    }
    if (arquivo && Previa::ehArquivoVisivel(item.nome)) {
        entrada(AcaoItem::abrirNoLumora, u"Abrir no Lumora"_s, u"brilhos"_s, u"abrir-no-lumora"_s);
        entrada(AcaoItem::abrirNoNavegador, u"Abrir no navegador"_s, u"abrirFora"_s, u"abrir-no-navegador"_s);
    }
    if (arquivo && (condicoes.executavel || condicoes.testavel)) {
        divisor();
        if (condicoes.executavel)
            entrada(AcaoItem::executar, u"Executar arquivo"_s, u"play"_s, u"executar"_s);
        if (condicoes.testavel) entrada(AcaoItem::testar, u"Testar arquivo"_s, u"frasco"_s, u"testar"_s);
    }
    if (item.pasta && condicoes.podeEditar) {
        divisor();
        entrada(AcaoItem::novoArquivo, u"Novo arquivo aqui"_s, u"novo"_s, u"novo-arquivo"_s);
        entrada(AcaoItem::novaPasta, u"Nova pasta aqui"_s, u"pastaNova"_s, u"nova-pasta"_s);
    }
    // An editable folder with `aqui` false gets eight entries: open, copy path, divider, new file,
    // new folder, divider, rename, delete.
    if (condicoes.podeEditar) {
        divisor();
        entrada(AcaoItem::renomear, u"Renomear"_s, u"editar"_s, u"renomear"_s);
        entrada(AcaoItem::excluir, u"Excluir"_s, u"lixeira"_s, u"excluir"_s, true);
    }
    return entradas;
}

bool arquivoTextual(const QString& nome) {
    // Built on the first call and kept. Lookup is exact and the set holds lower-case names, so the
    // extension is lowered before it is compared.
    static const QSet<QString> textuais{
        u"txt"_s,  u"md"_s,  u"csv"_s,  u"tsv"_s,  u"json"_s, u"xml"_s,  u"yaml"_s, u"yml"_s,  u"toml"_s,
        u"ini"_s,  u"log"_s, u"rtf"_s,  u"html"_s, u"htm"_s,  u"css"_s,  u"scss"_s, u"less"_s, u"js"_s,
        u"mjs"_s,  u"cjs"_s, u"jsx"_s,  u"ts"_s,   u"tsx"_s,  u"dart"_s, u"py"_s,   u"sql"_s,  u"php"_s,
        u"java"_s, u"c"_s,   u"h"_s,    u"cpp"_s,  u"cc"_s,   u"cxx"_s,  u"hpp"_s,  u"go"_s,   u"rs"_s,
        u"rb"_s,   u"sh"_s,  u"bash"_s, u"zsh"_s,  u"ps1"_s,  u"kt"_s,   u"kts"_s,  u"swift"_s};
    return textuais.contains(Documentos::extensaoDe(nome).toLower());
}

QString pastaPai(const QString& caminho) {
    // lastIndexOf gives -1 for a separator that is absent, so the larger value is the last
    // separator of either kind: in "a/b\c.txt" the positions are 1 and 3, and the result is "a/b".
    const qsizetype barra = std::max(caminho.lastIndexOf(u'/'), caminho.lastIndexOf(u'\\'));
    if (barra < 0) return caminho;
    // "/a.txt" lives in "/", not in itself.
    if (barra == 0) return caminho.left(1);
    return caminho.left(barra);
}

} // namespace acoes_do_item
