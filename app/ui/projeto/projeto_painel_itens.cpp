// The project panel's item menu, the file actions that leave a file as it is (view, a copy on
// this device, previews, external editors, the system's file manager) and the operations that
// change the tree (create, rename, move, the project's bin, files dropped from the system),
// which run one at a time under the busy flag.

#include "ui/projeto/projeto_painel.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/documentos/documentos.h"
#include "core/documentos/previa.h"
#include "core/documentos/servidor_previa.h"
#include "core/lsp/lsp.h"
#include "core/lsp/observacao_ide.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/abrir_com.h"
#include "ui/arquivos/previa_page.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"
#include "ui/conta/dialogos_da_conta.h"
#include "ui/projeto/editor_de_arquivo.h"
#include "ui/projeto/painel_de_problemas.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// A copy of a server's or another device's file read for a download: at most this many bytes.
constexpr qint64 kTetoDaCopia = 268'435'456;

// A refusal of the drop itself (not the registry's): shown as a state error.
class RecusaDoSoltar : public std::runtime_error {
public:
    // The base class keeps a UTF-8 copy for what(), while texto holds the QString itself, so the
    // handler in receberArquivosDoSistema can put its prefix before the text with no conversion
    // back.
    explicit RecusaDoSoltar(const QString& texto) : std::runtime_error(texto.toStdString()), texto(texto) {}
    const QString texto;
};

// The one way the handlers here turn an exception into words: an ErroDeEstado gives its message as
// a QString, and anything else has its what() read as UTF-8. The dynamic_cast takes a pointer, so
// another type yields null rather than a second exception inside the handler.
QString textoDaFalhaDoItem(const std::exception& e) {
    if (const auto* estado = dynamic_cast<const ErroDeEstado*>(&e)) return estado->mensagem();
    return QString::fromUtf8(e.what());
}

} // namespace

namespace projeto_painel {

// True when the project is marked local, belongs to this device and its path is a folder at this
// moment. The disk is asked last, so a path that belongs to a server or to another device is not
// looked up here by mistake. The answer can change between two calls, which is why callers ask
// again just before acting instead of keeping it.
bool podeAbrirEmIde(const Projeto& projeto, const Projetos& projetos) {
    if (projeto.remoto() || projeto.naRede() || projeto.onde != u"local") return false;
    if (!projetos.daquiMesmo(projeto)) return false;
    return QFileInfo(projeto.caminho).isDir();
}

// Resolves to the id of the chosen editor, to the fixed id "pasta-sistema" for the first entry, or
// to nothing when the menu is dismissed. The caller has to test the fixed id before it searches
// the editors, as no editor object stands behind it.
QCoro::Task<std::optional<QString>> escolherIdeDoProjeto(QWidget* ancora, QList<IdeExterna> editores) {
    // The menu is placed against the anchor, so one that is gone, hidden or without area counts as
    // no choice, the same as a dismissed menu.
    if (!ancora || !ancora->isVisible() || ancora->width() <= 0 || ancora->height() <= 0)
        co_return std::nullopt;
    SecaoDoMenu secao;
    secao.titulo = idioma::t(u"Abrir projeto em"_s);
    secao.itens.append(ItemDoMenu{idioma::t(u"Abrir pasta no sistema"_s), u"pasta"_s, u"pasta-sistema"_s,
                                  false, std::nullopt, u"pasta-sistema"_s, std::nullopt});
    for (const IdeExterna& e : editores)
        // An editor's name as the system gives it.
        secao.itens.append(
            ItemDoMenu{e.nome, u"codigo"_s, e.id, false, std::nullopt, u"ide-"_s + e.id, std::nullopt});
    const std::optional<QVariant> escolha = co_await menuNoControle(ancora, {secao});
    if (!escolha) co_return std::nullopt;
    co_return escolha->toString();
}

} // namespace projeto_painel

// False while an operation holds the busy flag, and for any answer on the files capability other
// than permitir. The menu and the drag handling both ask here, so they agree on when the tree may
// be changed.
bool ProjetoPainel::podeEditar() const {
    Permissoes& permissoes = _servicos.permissoes;
    return !_ocupado && permissoes.de(Zona{}, Capacidade::arquivos) == Permissao::permitir;
}

// Searches the listed children of the path's parent and does not touch the disk: for
// "/p/src/a.cpp" it reads the list kept under "/p/src". A path whose parent has not been listed is
// therefore not found, even if the file exists. The item comes back as a copy, so a coroutine may
// hold it across a co_await while _filhos is replaced.
std::optional<arquivos_do_projeto::ItemArquivo> ProjetoPainel::_itemDe(const QString& caminho) const {
    const QString limpo = QDir::cleanPath(caminho);
    const auto it = _filhos.constFind(acoes_do_item::pastaPai(limpo));
    if (it != _filhos.cend())
        for (const arquivos_do_projeto::ItemArquivo& i : *it)
            if (QDir::cleanPath(i.caminho) == limpo) return i;
    return std::nullopt;
}

// An invalid row, or one whose path is no longer in the lists, gives no entries, and
// abrirMenuDaLinha then opens nothing.
QList<acoes_do_item::EntradaDoMenuDoItem> ProjetoPainel::opcoesDaLinha(const QModelIndex& linha) const {
    if (!linha.isValid()) return {};
    const std::optional<arquivos_do_projeto::ItemArquivo> item =
        _itemDe(linha.data(modelo_da_arvore::caminho).toString());
    if (!item) return {};
    acoes_do_item::CondicoesDoItem condicoes;
    condicoes.podeEditar = podeEditar();
    condicoes.aqui = projeto_painel::podeAbrirEmIde(_projeto, _servicos.projetos);
    // Folders and projects of another device get neither run nor test. A project reached over SSH
    // does, since executarItem can send the command there. The relative path is normalised to
    // forward slashes exactly as executarItem does it, so an entry is offered on the same lookup
    // that later supplies the command.
    if (!item->pasta && !_projeto.naRede()) {
        const QString relativo = _relativo(item->caminho).replace(u'\\', u'/');
        condicoes.executavel = observacao_ide::comandoContextualDoArquivo(relativo, false).has_value();
        condicoes.testavel = observacao_ide::comandoContextualDoArquivo(relativo, true).has_value();
    }
    return acoes_do_item::opcoesDoItem(*item, condicoes);
}

// Everything needed after the menu closes is taken before it opens. The path is kept instead of
// the index, because a redraw of the model while the menu is open can leave the index pointing at
// another row or at none.
QCoro::Task<> ProjetoPainel::abrirMenuDaLinha(QModelIndex linha, QPoint global) {
    // Taken as a reference to the service itself, so that reading it after the menu does not go
    // through this panel's members.
    Store& loja = _servicos.loja;
    QPointer<ProjetoPainel> eu = this;
    if (!linha.isValid() || !isVisible()) co_return;
    const QString caminho = linha.data(modelo_da_arvore::caminho).toString();
    const QString identidade = _identidadeAtual;
    const qint64 geracao = loja.geracaoContaLocal();
    const QList<acoes_do_item::EntradaDoMenuDoItem> entradas = opcoesDaLinha(linha);
    if (entradas.isEmpty()) co_return;
    // Dividers cut the menu into untitled sections.
    QList<SecaoDoMenu> secoes{SecaoDoMenu{}};
    // An entry without an action is a divider. The list starts with one empty section, so last()
    // is valid from the first entry on: item, divider, item, item ends as two sections of one and
    // two items.
    for (const acoes_do_item::EntradaDoMenuDoItem& e : entradas) {
        if (!e.acao) {
            secoes.append(SecaoDoMenu{});
            continue;
        }
        // The action travels through the menu as an int inside a QVariant and is cast back to
        // AcaoItem once the choice is made, so the two conversions have to stay a pair.
        secoes.last().itens.append(ItemDoMenu{e.rotulo, e.icone, int(*e.acao), e.perigo, std::nullopt,
                                              u"item-"_s + e.chave, std::nullopt});
    }
    const std::optional<QVariant> escolha = co_await menuComSecoes(this, global, secoes);
    // A choice made after the project, the account or the panel changed is dropped.
    if (!eu || !escolha || !eu->isVisible() || eu->_identidadeAtual != identidade ||
        loja.geracaoContaLocal() != geracao)
        co_return;
    co_await acaoItem(caminho, acoes_do_item::AcaoItem(escolha->toInt()), this);
}

// The item is looked up again by its path, because the tree may have been listed anew since the
// menu was built; a path that has left the lists does nothing. A null anchor falls back to the
// panel, so the menus and pages opened below have a widget to hang from.
QCoro::Task<> ProjetoPainel::acaoItem(QString caminho, acoes_do_item::AcaoItem acao, QWidget* ancora) {
    using acoes_do_item::AcaoItem;
    const std::optional<arquivos_do_projeto::ItemArquivo> item = _itemDe(caminho);
    if (!item) co_return;
    QWidget* onde = ancora ? ancora : this;
    switch (acao) {
    case AcaoItem::abrir:
        if (item->pasta)
            co_await alternarPasta(item->caminho);
        else
            co_await editarArquivo(item->caminho);
        break;
    case AcaoItem::visualizar:
        co_await abrirArquivo(item->caminho);
        break;
    case AcaoItem::baixar:
        co_await baixarItem(item->caminho);
        break;
    case AcaoItem::copiarCaminho:
        QGuiApplication::clipboard()->setText(item->caminho);
        break;
    case AcaoItem::mostrarNaPasta:
        // Asked again at the moment of use, since the project's folder may have gone after the
        // menu was drawn. For a folder the parent is opened, so "/p/src" shows "/p" with src in
        // it, not the inside of src.
        if (projeto_painel::podeAbrirEmIde(_projeto, _servicos.projetos)) {
            // The desktop's file manager at the folder that holds the item.
            const QString pasta = item->pasta ? acoes_do_item::pastaPai(QDir::cleanPath(item->caminho))
                                              : QFileInfo(item->caminho).absolutePath();
            if (!abrir_externo::abrir(QUrl::fromLocalFile(pasta)))
                _avisar(idioma::t(u"Não consegui abrir a pasta"_s));
        }
        break;
    case AcaoItem::abrirEmIde:
        co_await abrirEmIde(onde, item->caminho);
        break;
    case AcaoItem::abrirNoLumora:
        // No text and no modified flag are passed from the tree, so the preview shows the file as
        // it is stored, even if the editor holds unsaved changes to it.
        co_await abrirPreviaDoArquivo(item->caminho, DestinoPrevia::lumora, std::nullopt, false, onde);
        break;
    case AcaoItem::abrirNoNavegador:
        co_await abrirPreviaDoArquivo(item->caminho, DestinoPrevia::navegadorPadrao, std::nullopt, false,
                                      onde);
        break;
    case AcaoItem::executar:
        co_await executarItem(item->caminho, false);
        break;
    case AcaoItem::testar:
        co_await executarItem(item->caminho, true);
        break;
    case AcaoItem::novoArquivo:
        co_await iniciarCriacao(item->caminho, false);
        break;
    case AcaoItem::novaPasta:
        co_await iniciarCriacao(item->caminho, true);
        break;
    case AcaoItem::renomear:
        iniciarRenomear(item->caminho);
        break;
    case AcaoItem::excluir:
        co_await excluirItem(item->caminho);
        break;
    }
}

void ProjetoPainel::_avisar(const QString& texto) {
    AvisoNoTopo::avisarNoTopo(this, texto);
}

// ---- File actions

QCoro::Task<> ProjetoPainel::baixarItem(QString caminho) {
    QPointer<ProjetoPainel> eu = this;
    // A path missing from the tree's lists goes on, as it may still name a readable file; what is
    // refused here is an item known to be a folder.
    const std::optional<arquivos_do_projeto::ItemArquivo> item = _itemDe(caminho);
    if (item && item->pasta) co_return;
    const Projeto projeto = _projeto;
    const QString nome = QFileInfo(caminho).fileName();
    QString origem;
    // A server's or another device's file goes to the save dialog from a copy in a folder only
    // this user can enter, removed once the dialog is done with it.
    std::shared_ptr<QTemporaryDir> copia;
    try {
        if (!projeto.remoto() && !projeto.naRede()) {
            // Links are followed only while they stay inside the project and the fence.
            origem = arquivos_do_projeto::confinar(Zona{}, caminho, projeto);
            // Tested on the confined path, not on the one asked for: it is the path that will be
            // copied. A folder or a missing file ends in the handler below as a notice.
            if (!QFileInfo(origem).isFile())
                throw ErroDeEstado(idioma::t(u"Arquivo não encontrado"_s) + u": "_s + caminho);
        } else {
            // Inside the try, so that whatever this check throws reaches the person as a notice
            // like any other failure of the download.
            _conferirClientes();
            const arquivos_do_projeto::BytesLimitados lidos = co_await arquivos_do_projeto::lerBytesAte(
                Zona{}, caminho, projeto, false, kTetoDaCopia, true);
            // The reader reports the excess by a flag and not by an exception, so it has to be
            // tested before the bytes are used; otherwise a partial read could be saved as if it
            // were the whole file.
            if (lidos.grandeDemais) throw ErroDeEstado(idioma::t(u"Arquivo grande demais para baixar."_s));
            // The owner is declared outside the try because QTemporaryDir deletes its folder when
            // destroyed. Held inside the block, the copy would be gone before the save dialog
            // could read it; held here, it lasts until the coroutine ends, on the early returns
            // too.
            copia = std::make_shared<QTemporaryDir>(QDir::temp().filePath(u"lumora-download-XXXXXX"_s));
            if (!copia->isValid()) throw ErroDeEstado(copia->errorString());
            origem = copia->filePath(
                u"lumora-download-%1-%2"_s.arg(QDateTime::currentMSecsSinceEpoch() * 1000).arg(nome));
            // QSaveFile puts the file in place at commit(), so a failed write leaves no half file
            // under this name. The count returned by write() is compared with the full size, which
            // makes a short write a failure as well. The commit has to come before the dialog, as
            // there is nothing to read at origem until then.
            QSaveFile arquivo(origem);
            if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(lidos.bytes) != lidos.bytes.size() ||
                !arquivo.commit())
                throw ErroDeEstado(arquivo.errorString());
        }
    } catch (const std::exception& e) {
        if (eu)
            _avisar(idioma::t(u"Não consegui baixar o arquivo"_s) + u": "_s +
                    projeto_painel::semExcecao(textoDaFalhaDoItem(e)));
        Q_EMIT itemConcluido();
        co_return;
    }
    if (!eu || !isVisible()) co_return;
    // The name and the type come from the file asked for and not from origem, which for a copy
    // carries the "lumora-download-" prefix and a time stamp.
    co_await visualizador_de_imagens::baixarArquivo(this, origem, Documentos::mimeDe(nome), nome);
    if (eu) Q_EMIT itemConcluido();
}

// Previews the file open in the editor. The live text goes along even when nothing was changed:
// the local route uses it only if the modified flag is set, while the route through a preview file
// uses it in either case and so avoids fetching the file again.
QCoro::Task<> ProjetoPainel::testarArquivo(DestinoPrevia destino, QWidget* ancora) {
    if (!_edicao->aberto() || !Previa::ehArquivoVisivel(_edicao->caminho())) co_return;
    co_await abrirPreviaDoArquivo(_edicao->caminho(), destino, _edicao->codigo()->toPlainText(),
                                  _edicao->alterado(), ancora);
}

// Takes one of two routes. A file present in a local project is served from its place, with the
// project's root beside it, or handed to the chooser of programs; everything else is written to a
// preview file and opened from there. The arguments are taken by value because the coroutine
// suspends and the caller's own strings may be gone by then.
QCoro::Task<> ProjetoPainel::abrirPreviaDoArquivo(QString caminho, DestinoPrevia destino,
                                                  std::optional<QString> conteudo, bool alterado,
                                                  QWidget* ancora) {
    ServidorPrevia& previa = _servicos.previa;
    QPointer<ProjetoPainel> eu = this;
    // The anchor is a widget with a life of its own, so it is followed by a QPointer too: the
    // panel can survive while the control that was clicked is deleted during a wait.
    QPointer<QWidget> onde = ancora ? ancora : this;
    const QString nome = QFileInfo(caminho).fileName();
    if (!Previa::ehArquivoVisivel(nome)) co_return;
    const Projeto projeto = _projeto;
    const auto vale = [&] { return eu && eu->isVisible() && onde; };
    try {
        QString local;
        if (!projeto.remoto() && !projeto.naRede() && projeto.onde == u"local") {
            // Links are followed only while they stay inside the project and the fence.
            try {
                local = arquivos_do_projeto::confinar(Zona{}, caminho, projeto);
            } catch (...) {
                // A path that cannot be confined is not an error yet. Clearing it sends the
                // request down the second route, where the text already at hand or the project's
                // own reader decides the outcome.
                local.clear();
            }
            if (!local.isEmpty() && !QFileInfo(local).isFile()) local.clear();
        }
        // The text counts as unsaved only when the editor says it was changed. Without that the
        // file is served from disk.
        const std::optional<QString> naoSalvo = alterado ? conteudo : std::nullopt;
        if (!local.isEmpty()) {
            const QString raiz = nucleo::caminhoReal(projeto.caminho);
            // The chooser offers its own ways of opening the file, so the preview server is not
            // started here; the unsaved text is passed on for it to use.
            if (destino == DestinoPrevia::navegadorPadrao) {
                co_await abrir_com::mostrarAbrirCom(onde, QUrl::fromLocalFile(local), local, raiz, true,
                                                    naoSalvo);
                co_return;
            }
            // The preview server serves the unsaved text in place of the file.
            const ServidorPrevia::Aberta aberta =
                co_await previa.abrir(local, raiz, naoSalvo);
            // Opening the server can take a while. The result is dropped if the panel was closed
            // or hidden, or the anchor deleted, in the meantime.
            if (!vale()) co_return;
            if (destino == DestinoPrevia::lumora)
                co_await previa_page::testarUriNoLumora(onde, aberta.url, nome, local);
            else
                co_await previa_page::testarUriNoNavegador(onde, aberta.url, local,
                                                           destino == DestinoPrevia::chrome,
                                                           destino == DestinoPrevia::edge);
            co_return;
        }
        // A server's or another device's page, or a file not there any more: a preview file.
        const QString extensao = nome.mid(nome.lastIndexOf(u'.') + 1).toLower();
        // A PHP page has to be run by an interpreter, and a plain file opened by its address has
        // none. The refusal comes before the text is read, so nothing is fetched in vain. With no
        // dot in the name, lastIndexOf gives -1 and the whole name becomes the extension:
        // "Makefile" gives "makefile".
        if (extensao == u"php" || extensao == u"phtml") throw FalhaServidorPrevia(u"php_projeto_nao_local"_s);
        QString texto;
        // Text handed in wins over the stored file, whether or not it is marked as changed, and
        // saves a read from the server or the other device.
        if (conteudo) {
            texto = *conteudo;
        } else {
            _conferirClientes();
            texto = co_await arquivos_do_projeto::ler(Zona{}, caminho, projeto);
        }
        const QString arquivo = Previa::gravar(texto, extensao);
        if (!vale()) co_return;
        const QUrl endereco = QUrl::fromLocalFile(arquivo);
        if (destino == DestinoPrevia::lumora)
            co_await previa_page::testarUriNoLumora(onde, endereco, nome, arquivo);
        else
            co_await previa_page::testarUriNoNavegador(
                onde, endereco, arquivo, destino == DestinoPrevia::chrome, destino == DestinoPrevia::edge);
    } catch (const FalhaServidorPrevia& falha) {
        // Failures with a code of their own get a sentence of their own, without the general
        // prefix the next handler adds.
        if (eu) _avisar(idioma::t(servidor_previa::mensagemFalhaServidorPrevia(falha)));
    } catch (const std::exception& e) {
        if (eu)
            _avisar(idioma::t(u"Não consegui abrir a prévia"_s) + u": "_s +
                    projeto_painel::semExcecao(textoDaFalhaDoItem(e)));
    }
    if (eu) Q_EMIT itemConcluido();
}

// Opens the project in an editor the person picks, with a file to show when there is one. Two
// waits lie in between, the search for editors and the menu, and the state captured at the start
// is compared after each of them.
QCoro::Task<> ProjetoPainel::abrirEmIde(QWidget* ancora, std::optional<QString> arquivo) {
    Store& loja = _servicos.loja;
    QPointer<ProjetoPainel> eu = this;
    QPointer<QWidget> onde = ancora ? ancora : this;
    const Projeto projeto = _projeto;
    if (!projeto_painel::podeAbrirEmIde(projeto, _servicos.projetos) || !isVisible()) co_return;
    const QString conta = loja.contaLocal();
    const qint64 geracao = loja.geracaoContaLocal();
    const QString identidade = projeto_painel::identidade(projeto);
    // Order matters: eu is tested first, because the last comparison reads the panel's own
    // project. The account is compared by generation as well as by name, so a changed generation
    // cancels the action even if the name is the same as before.
    const auto vale = [&] {
        return eu && eu->isVisible() && onde && loja.geracaoContaLocal() == geracao &&
               loja.contaLocal() == conta &&
               projeto_painel::identidade(eu->_projeto) == identidade;
    };
    // The list already known to the panel is used as it stands. Detection runs when that list is
    // empty, and what it finds stays in this local copy.
    QList<IdeExterna> editores = _editores;
    if (editores.isEmpty()) {
        editores = co_await IdeExternas::detectar();
        if (!vale()) co_return;
    }
    const std::optional<QString> escolha = co_await projeto_painel::escolherIdeDoProjeto(onde, editores);
    if (!escolha || !vale()) co_return;
    // The fixed entry is handled before the search below, which would find no editor under this id
    // and end with nothing done.
    if (*escolha == u"pasta-sistema") {
        abrirPastaNoSistema();
        Q_EMIT itemConcluido();
        co_return;
    }
    const auto it = std::find_if(editores.cbegin(), editores.cend(),
                                 [&](const IdeExterna& e) { return e.id == *escolha; });
    if (it == editores.cend()) co_return;
    // The file asked for comes first, then the one open in the panel's editor, then none. A blank
    // path is turned into none, so the editor gets the project's folder alone instead of an empty
    // file name.
    std::optional<QString> alvo = arquivo;
    if (!alvo && _edicao->aberto()) alvo = _edicao->caminho();
    if (alvo && alvo->trimmed().isEmpty()) alvo.reset();
    try {
        it->abrir(alvo, projeto.caminho);
        _avisar(idioma::t(u"Projeto aberto no"_s) + u' ' + it->nome);
    } catch (const std::exception& e) {
        _avisar(idioma::t(u"Não consegui abrir o editor"_s) + u": "_s + textoDaFalhaDoItem(e));
    }
    Q_EMIT itemConcluido();
}

void ProjetoPainel::abrirPastaNoSistema() {
    if (!projeto_painel::podeAbrirEmIde(_projeto, _servicos.projetos)) return;
    if (!abrir_externo::abrir(QUrl::fromLocalFile(_projeto.caminho)))
        _avisar(idioma::t(u"Não consegui abrir a pasta"_s));
}

// ---- Item operations

QCoro::Task<std::optional<QString>> ProjetoPainel::_mutacao(std::function<QCoro::Task<QString>()> mudanca) {
    // Gate for create, rename, move and bin. Nothing comes back both when the panel is busy and
    // when the change failed, and callers stop in either case; the failure has already been shown
    // here. The change is taken by value because it is a coroutine lambda whose captures live in
    // the function object: the copy in this frame keeps them alive until it finishes.
    if (_ocupado) co_return std::nullopt;
    QPointer<ProjetoPainel> eu = this;
    // Raised before the first co_await, so a second request arriving while this one is suspended
    // meets the test above. The redraw that follows lets the tree show the busy state.
    _ocupado = true;
    _desenhar();
    std::optional<QString> resultado;
    try {
        _conferirClientes();
        resultado = co_await mudanca();
    } catch (const std::exception& e) {
        if (eu) {
            // Earlier notices are taken down first, so that the reason for this failure is not
            // lost among them.
            AvisoNoTopo::esconderAvisos();
            _avisar(idioma::t(projeto_painel::semExcecao(textoDaFalhaDoItem(e))));
        }
        resultado.reset();
    }
    // With the panel gone there is no flag left to lower, and the result is dropped even if the
    // change itself went through.
    if (!eu) co_return std::nullopt;
    // Lowered after success and failure alike, since the handler above swallows the exception. A
    // return placed before this point with the panel still alive would leave the tree locked.
    _ocupado = false;
    _desenhar();
    co_return resultado;
}

// Lists one folder again and replaces its children in _filhos under the cleaned path, the same
// form _itemDe searches by. If the listing fails, the old children stay and the reason is shown,
// so a caller that needs the list has to check that the key exists.
QCoro::Task<> ProjetoPainel::_relistarPasta(QString pasta) {
    QPointer<ProjetoPainel> eu = this;
    const QString limpa = QDir::cleanPath(pasta);
    try {
        QList<arquivos_do_projeto::ItemArquivo> itens = co_await _listar(limpa);
        if (!eu) co_return;
        _filhos.insert(limpa, itens);
    } catch (const std::exception& e) {
        if (eu) _mostrarErro(idioma::t(projeto_painel::semExcecao(textoDaFalhaDoItem(e))));
        co_return;
    }
    _desenhar();
}

// Opens the inline row for both uses: with an item it renames, without one it creates a folder or
// a file inside pasta. An error left from an earlier attempt is cleared, so the new row does not
// start with an old reason.
void ProjetoPainel::_prepararEdicao(std::optional<arquivos_do_projeto::ItemArquivo> renomeando, QString pasta,
                                    bool ehPasta, QString texto) {
    _edicaoNaArvore = EdicaoNaArvore{std::move(renomeando), QDir::cleanPath(pasta), ehPasta};
    _textoDoNome = std::move(texto);
    _erroDoNome.clear();
    _desenhar();
    // Asked for after the redraw, and it may still be null if no row could be made. Selecting the
    // whole text lets typing replace the old name at once.
    if (QLineEdit* campo = campoDoNome()) {
        campo->selectAll();
        campo->setFocus();
    }
}

// The target folder needs its children listed before a row can be placed among them. When the
// listing fails its reason has been shown already, and no row is opened.
QCoro::Task<> ProjetoPainel::iniciarCriacao(QString pasta, bool ehPasta) {
    QPointer<ProjetoPainel> eu = this;
    const QString limpa = QDir::cleanPath(pasta);
    if (!_filhos.contains(limpa)) {
        co_await _relistarPasta(limpa);
        if (!eu || !_filhos.contains(limpa)) co_return;
    }
    // The root's children show without the root being in _expandidas, so it is not added. Another
    // folder is opened here; in a closed one the new row would have no place to appear. The test
    // for contains keeps the list free of duplicates.
    if (limpa != QDir::cleanPath(_projeto.caminho) && !_expandidas.contains(limpa)) _expandidas << limpa;
    _prepararEdicao(std::nullopt, limpa, ehPasta, QString());
}

// The row goes into the item's parent folder, filled with the current name. A path no longer in
// the lists opens nothing.
void ProjetoPainel::iniciarRenomear(QString caminho) {
    const std::optional<arquivos_do_projeto::ItemArquivo> item = _itemDe(caminho);
    if (!item) return;
    _prepararEdicao(item, acoes_do_item::pastaPai(QDir::cleanPath(item->caminho)), item->pasta, item->nome);
}

// Drops the typed name and its error together with the row. No change is pending at this stage, so
// there is nothing to undo on disk.
void ProjetoPainel::cancelarEdicao() {
    _edicaoNaArvore.reset();
    _textoDoNome.clear();
    _erroDoNome.clear();
    _desenhar();
}

// Null when no name is being edited, even if the old widget has not been deleted yet, so callers
// do not write into a row that is on its way out.
QLineEdit* ProjetoPainel::campoDoNome() const {
    if (!_edicaoNaArvore) return nullptr;
    return _campoDoNome.data();
}

// Checks the name, makes the change through _mutacao and then repairs the tree's state by hand:
// forget the old folder, list the parent again, reopen and select the result. Enter and the
// confirm button both lead here, and the first test drops a second press while the first is still
// running.
QCoro::Task<> ProjetoPainel::confirmarEdicao() {
    if (!_edicaoNaArvore || _ocupado) co_return;
    QPointer<ProjetoPainel> eu = this;
    // A copy, because the member can be reset by a cancel while the change is being awaited.
    const EdicaoNaArvore edicao = *_edicaoNaArvore;
    QString nome;
    try {
        // The value returned is the one used from here on, not the raw text. A refused name keeps
        // the row open with its reason, and the busy flag is not touched.
        nome = arquivos_do_projeto::validarNome(_textoDoNome);
    } catch (const std::exception& e) {
        _erroDoNome = idioma::t(projeto_painel::semExcecao(textoDaFalhaDoItem(e)));
        _desenhar();
        co_return;
    }
    // An unchanged name closes the row without going to the disk. The comparison is exact, so
    // "a.txt" to "A.txt" still goes on as a rename.
    if (edicao.item && nome == edicao.item->nome) {
        cancelarEdicao();
        co_return;
    }
    // Whether the folder was open has to be noted now, since the clean-up after the rename removes
    // its entries from _expandidas.
    const QString velho = edicao.item ? QDir::cleanPath(edicao.item->caminho) : QString();
    const bool estavaAberta = edicao.item && edicao.item->pasta && _expandidas.contains(velho);
    const Projeto projeto = _projeto;
    // The lambda uses copies of local values and nothing of the panel, so the change can run to
    // its end even if the panel is closed meanwhile. Each branch returns the new path.
    const std::optional<QString> novo = co_await _mutacao([=]() -> QCoro::Task<QString> {
        if (edicao.item)
            co_return co_await arquivos_do_projeto::renomear(Zona{}, velho, edicao.item->pasta, nome,
                                                             projeto);
        if (edicao.ehPasta)
            co_return co_await arquivos_do_projeto::criarPasta(Zona{}, edicao.pasta, nome, projeto);
        co_return co_await arquivos_do_projeto::criarArquivo(Zona{}, edicao.pasta, nome, projeto);
    });
    // A failed change keeps the row with what was typed.
    if (!eu || !novo) co_return;
    if (edicao.item && edicao.item->pasta) {
        // The old folder's place in the tree is gone, and with it everything below it.
        const nucleo::Grafia grafia = nucleo::grafiaDe(velho);
        _expandidas.removeIf([&](const QString& p) { return nucleo::Cerca::sob(velho, p, grafia); });
        // erase() already returns the next iterator, so the loop steps forward in the other branch
        // and not in its header. Advancing in both places would skip an entry or run past the end.
        for (auto it = _filhos.begin(); it != _filhos.end();)
            it = nucleo::Cerca::sob(velho, it.key(), grafia) ? _filhos.erase(it) : std::next(it);
    }
    // Cleared before the folder is listed again, because that listing redraws the tree and would
    // otherwise still draw the name row.
    _edicaoNaArvore.reset();
    _textoDoNome.clear();
    _erroDoNome.clear();
    co_await _relistarPasta(edicao.pasta);
    if (!eu) co_return;
    const QString caminhoNovo = QDir::cleanPath(*novo);
    // A renamed folder is open if it was open before; a folder just created opens at once, and a
    // new file does not.
    const bool pastaAberta = edicao.item ? estavaAberta : edicao.ehPasta;
    if (pastaAberta) {
        if (!_expandidas.contains(caminhoNovo)) _expandidas << caminhoNovo;
        // An open folder gets an entry even while it is empty. For a new folder that is already
        // the truth; for a renamed one it is a placeholder until the listing further down fills
        // it.
        if (!_filhos.contains(caminhoNovo)) _filhos.insert(caminhoNovo, {});
    }
    _desenhar();
    // Looked up after the redraw, because an index taken earlier would belong to the rows as they
    // were before.
    if (const QModelIndex i = indiceDe(caminhoNovo); i.isValid()) _lista->setCurrentIndex(i);
    if (edicao.item && estavaAberta) co_await _relistarPasta(caminhoNovo);
    if (eu) Q_EMIT itemConcluido();
}

// Asks first, then moves the item to the project's bin through _mutacao and reloads the tree from
// the root. The item was copied before the question, so the dialog's text and the move speak of
// the same path even if the lists change while it is open.
QCoro::Task<> ProjetoPainel::excluirItem(QString caminho) {
    QPointer<ProjetoPainel> eu = this;
    const std::optional<arquivos_do_projeto::ItemArquivo> item = _itemDe(caminho);
    if (!item) co_return;
    const bool sim = co_await dialogos_da_conta::confirmar(
        this, u"excluir-item"_s, idioma::t(u"Excluir"_s) + u" “"_s + item->nome + u"”?"_s,
        idioma::t(
            u"O item sairá da árvore e irá para a lixeira recuperável do projeto. A pasta raiz nunca é alterada."_s),
        idioma::t(u"Cancelar"_s), idioma::t(u"Mover para a lixeira"_s), true);
    if (!eu || !sim) co_return;
    const Projeto projeto = _projeto;
    const arquivos_do_projeto::ItemArquivo alvo = *item;
    const std::optional<QString> naLixeira = co_await _mutacao([=]() -> QCoro::Task<QString> {
        co_return co_await arquivos_do_projeto::moverParaLixeira(Zona{}, alvo.caminho, alvo.pasta, projeto);
    });
    if (!eu || !naLixeira) co_return;
    co_await recarregarRaiz();
    if (!eu) co_return;
    DescricaoDoAviso aviso =
        DescricaoDoAviso::deTexto(idioma::t(u"Item movido para a lixeira do projeto."_s));
    // The path given back by the bin is copied into the button's action, since the notice can
    // outlive this coroutine. Pressing the button puts that path on the clipboard.
    const QString guardado = *naLixeira;
    aviso.acao = AcaoDoAviso{idioma::t(u"Ver caminho"_s),
                             [guardado] { QGuiApplication::clipboard()->setText(guardado); }};
    AvisoNoTopo::avisarNoTopo(this, aviso);
    Q_EMIT itemConcluido();
}

// Serves the drops inside the tree: destino is the folder dropped on, or the project's root. The
// busy flag is tested here to stop early, and _mutacao tests it again when the change begins.
QCoro::Task<> ProjetoPainel::moverPara(QString caminho, QString destino) {
    QPointer<ProjetoPainel> eu = this;
    if (_ocupado) co_return;
    const std::optional<arquivos_do_projeto::ItemArquivo> item = _itemDe(caminho);
    if (!item) co_return;
    const QString pastaDestino = QDir::cleanPath(destino);
    // Dropping "/p/a.txt" on "/p/src" gives "/p/src/a.txt"; dropping it on "/p" gives its own path
    // back, which the next test takes as no move. The item keeps its name.
    const QString alvo = pastaDestino + u'/' + item->nome;
    // Dropped into its own folder: nothing moves.
    if (alvo == QDir::cleanPath(item->caminho)) co_return;
    const Projeto projeto = _projeto;
    const arquivos_do_projeto::ItemArquivo origem = *item;
    const std::optional<QString> movido = co_await _mutacao([=]() -> QCoro::Task<QString> {
        // "/p/a" cannot go into "/p/a/b". The refusal is thrown inside the change so that _mutacao
        // shows it and lowers the flag, like a failure of the move itself.
        if (origem.pasta &&
            nucleo::Cerca::sob(origem.caminho, pastaDestino, nucleo::grafiaDe(origem.caminho)))
            throw ErroDeEstado(idioma::t(u"Uma pasta não pode ser movida para dentro dela mesma."_s));
        // Called for its exception alone; the name that is moved stays the one the item already
        // has.
        arquivos_do_projeto::validarNome(origem.nome);
        co_return co_await arquivos_do_projeto::mover(Zona{}, origem.caminho, origem.pasta, alvo, projeto);
    });
    if (!eu || !movido) co_return;
    co_await recarregarRaiz();
    if (!eu) co_return;
    DescricaoDoAviso aviso =
        DescricaoDoAviso::deTexto(origem.nome + u' ' + idioma::t(u"movido com segurança"_s));
    aviso.duracaoMs = 2000;
    AvisoNoTopo::avisarNoTopo(this, aviso);
    Q_EMIT itemConcluido();
}

// Starts the file's run or test command as a background task. The command is worked out again from
// the path instead of being handed over by the menu, so a file that no longer yields one starts
// nothing.
QCoro::Task<> ProjetoPainel::executarItem(QString caminho, bool comoTeste) {
    QPointer<ProjetoPainel> eu = this;
    if (_projeto.naRede()) co_return;
    const std::optional<arquivos_do_projeto::ItemArquivo> item = _itemDe(caminho);
    if (!item || item->pasta) co_return;
    const QString relativo = _relativo(item->caminho).replace(u'\\', u'/');
    const std::optional<QString> comando = observacao_ide::comandoContextualDoArquivo(relativo, comoTeste);
    if (!comando) co_return;
    OpcoesDoComando opcoes;
    // The command is built from a path relative to the project, so it has to run in the project's
    // root to find the file.
    opcoes.pasta = _projeto.caminho;
    opcoes.escopo = _projeto.caminho;
    if (_projeto.remoto()) opcoes.ssh = DestinoSsh{_projeto.host, _projeto.usuario, _projeto.porta};
    // The person chose it: only a door set to refuse stops it.
    opcoes.porIA = false;
    const QString titulo = idioma::t(comoTeste ? u"Testar"_s : u"Executar"_s) + u' ' + item->nome;
    try {
        const Tarefa t = co_await _servicos.tarefas.iniciar(Zona{}, *comando, _conversaId, titulo, opcoes);
        // The task has been started by now; a closed panel skips the notice and the signal, and
        // the task goes on without it.
        if (!eu) co_return;
        _servicos.area.mostrarPainelEm(Painel::tarefas);
        _avisar(idioma::t(u"Execução iniciada em segundo plano."_s));
        Q_EMIT tarefaIniciada(t.id);
    } catch (const std::exception& e) {
        if (eu) _avisar(idioma::t(projeto_painel::semExcecao(textoDaFalhaDoItem(e))));
    }
    if (eu) Q_EMIT itemConcluido();
}

// Copies files dropped from the system into the project's root, one after another. It raises and
// lowers the busy flag itself, as it makes many changes under one hold where _mutacao makes one.
// The first refusal ends the batch; files written before it stay.
QCoro::Task<> ProjetoPainel::receberArquivosDoSistema(QList<ArquivoSoltado> arquivos) {
    Store& loja = _servicos.loja;
    QPointer<ProjetoPainel> eu = this;
    const qint64 geracao = loja.geracaoContaLocal();
    const QString identidade = _identidadeAtual;
    // Asked again after each wait in the loop, because the project, the account or the panel may
    // change while a file is being read or looked up. eu is tested first, as the rest reads
    // through it.
    const auto valida = [&] {
        return eu && eu->isVisible() && eu->_identidadeAtual == identidade &&
               loja.geracaoContaLocal() == geracao;
    };
    if (_ocupado || !valida()) co_return;
    _ocupado = true;
    _desenhar();
    const Projeto projeto = _projeto;
    // Paths of a server or of another device are joined with a forward slash by hand; on this
    // device QDir joins them.
    const bool barraNormal = projeto.remoto() || projeto.naRede();
    QString falha;
    bool terminou = true;
    try {
        _conferirClientes();
        for (const ArquivoSoltado& soltado : arquivos) {
            if (!valida()) {
                terminou = false;
                break;
            }
            // Cut at both kinds of slash whatever the system, so "dir\a.txt" and "dir/a.txt" both
            // give "a.txt" and the file cannot land outside the root through its name. An empty
            // name, "." and ".." are passed over without ending the batch.
            const QString nome = soltado.nome.split(QRegularExpression(u"[\\\\/]"_s)).last();
            if (nome.isEmpty() || nome == u"." || nome == u"..") continue;
            // The size first: a file over the ceiling is never read.
            qint64 tamanho = 0;
            // A size that came with the drop is used as given; otherwise the disk is asked, and
            // what is not a regular file is refused there.
            if (soltado.tamanho) {
                tamanho = *soltado.tamanho;
            } else {
                const QFileInfo info(soltado.caminho);
                if (!info.isFile())
                    throw RecusaDoSoltar(nome + u": "_s + idioma::t(u"Não é um arquivo comum."_s));
                tamanho = info.size();
            }
            // The ceiling itself is allowed: a file of exactly that size goes on, one byte more is
            // refused.
            if (tamanho > acoes_do_item::kTetoDoArquivoSoltado)
                throw RecusaDoSoltar(nome + u": "_s + idioma::t(u"passa do teto de"_s) + u" 20 MB."_s);
            QByteArray bytes;
            if (soltado.bytes) {
                bytes = *soltado.bytes;
            } else {
                // Read on a worker through the fence of its own folder, never past the ceiling
                // (a FIFO or a device is refused without waiting for it).
                const QFileInfo info(soltado.caminho);
                const QString pasta = info.absolutePath();
                const QString arquivo = info.fileName();
                try {
                    // The worker gets copies of the two strings and nothing of the panel, so the
                    // read is unaffected if the panel is deleted while it runs.
                    bytes = co_await nucleo::executar([pasta, arquivo](nucleo::Andamento&) {
                        return nucleo::Cerca(pasta).ler(arquivo, acoes_do_item::kTetoDoArquivoSoltado);
                    });
                } catch (const nucleo::LeituraExcedida&) {
                    throw RecusaDoSoltar(nome + u": "_s + idioma::t(u"passa do teto de"_s) + u" 20 MB."_s);
                } catch (const nucleo::ForaDaCerca&) {
                    throw RecusaDoSoltar(nome + u": "_s + idioma::t(u"Não é um arquivo comum."_s));
                }
            }
            // Checked on the real bytes too, since the size tested earlier may have come with the
            // drop and need not match the content delivered.
            if (bytes.size() > acoes_do_item::kTetoDoArquivoSoltado)
                throw RecusaDoSoltar(nome + u": "_s + idioma::t(u"passa do teto de"_s) + u" 20 MB."_s);
            if (!valida()) {
                terminou = false;
                break;
            }
            const QString alvo = barraNormal ? QDir::cleanPath(projeto.caminho) + u'/' + nome
                                             : QDir(projeto.caminho).filePath(nome);
            // The registry writes atomically, so the check just before it decides.
            if (co_await arquivos_do_projeto::existe(Zona{}, alvo, projeto))
                throw RecusaDoSoltar(nome + u": "_s + idioma::t(u"O arquivo já existe."_s));
            // The look-up above was another wait. This is the last check before writing, and it
            // throws instead of breaking so that the person is told the drop was cut short.
            if (!valida()) throw RecusaDoSoltar(idioma::t(u"Operação cancelada"_s));
            co_await arquivos_do_projeto::gravarBytes(Zona{}, alvo, bytes, projeto, false);
        }
    } catch (const RecusaDoSoltar& e) {
        // This handler has to come before the one for std::exception, which is a base of
        // RecusaDoSoltar and would take the refusal without its prefix.
        falha = u"Bad state: "_s + e.texto;
        terminou = false;
    } catch (const ErroDeEstado& e) {
        // The registry's own errors keep their text form.
        falha = e.mensagem();
        terminou = false;
    } catch (const std::exception& e) {
        falha = textoDaFalhaDoItem(e);
        terminou = false;
    }
    // From here on the panel's members are used. They cannot be touched before this test, because
    // the loop may have ended precisely because the panel was deleted.
    if (!eu) co_return;
    if (!falha.isEmpty()) _avisar(falha);
    _ocupado = false;
    if (terminou && valida())
        co_await _relistarPasta(projeto.caminho);
    else
        _desenhar();
    if (eu) Q_EMIT itemConcluido();
}

// ---- The inline name row and dragging

void ProjetoPainel::_montarLinhaDoNome() {
    // Without an edit in progress there is no row to fill, so this can be called after any redraw.
    if (!_edicaoNaArvore) return;
    int i = 0;
    // The name row is recognised by its empty path, so no real item's row may carry one. If the
    // model has no such row, for instance because its folder is not shown, nothing is built.
    while (i < _modelo->rowCount() && !_modelo->linha(i).caminho.isEmpty())
        ++i;
    if (i >= _modelo->rowCount()) return;
    // Made anew (as the row's reason may have changed), with what was typed; the old one is
    // hidden at once (the view deletes it later).
    const QModelIndex onde = _modelo->index(i);
    if (QWidget* velho = _lista->indexWidget(onde)) velho->hide();
    const int profundidade = _modelo->linha(i).profundidade;
    const tema::Cores& c = tema::atual().cores();
    auto* caixa = new QWidget;
    caixa->setObjectName(u"linha-do-nome"_s);
    caixa->setAutoFillBackground(true);
    QPalette paleta = caixa->palette();
    paleta.setColor(QPalette::Window, componentes::comAlfa(c.containerPrimario, 0.35));
    caixa->setPalette(paleta);
    auto* fila = new QHBoxLayout(caixa);
    // The indent follows the depth of the row, 13 pixels a level after a base of 8: depth 0 starts
    // at 8 and depth 2 at 34.
    fila->setContentsMargins(profundidade * 13 + 8, 2, 4, 2);
    fila->setSpacing(tema::espaco::xs);
    const bool ehPasta = _edicaoNaArvore->ehPasta;
    fila->addWidget(componentes::iconeFixo(ehPasta ? u"pastaNova"_s : u"novo"_s, c.primaria, 16));
    auto* campo = new QLineEdit(caixa);
    campo->setObjectName(u"nome-inline"_s);
    campo->setPlaceholderText(idioma::t(ehPasta ? u"Nome da pasta"_s : u"Nome do arquivo"_s));
    // Filled before textChanged is connected, so putting the kept text back does not count as
    // typing.
    campo->setText(_textoDoNome);
    _campoDoNome = campo;
    // Each keystroke is copied to the panel, because the widget is thrown away and rebuilt on a
    // redraw; the text has to live outside it to survive.
    connect(campo, &QLineEdit::textChanged, this, [this](const QString& texto) { _textoDoNome = texto; });
    connect(campo, &QLineEdit::returnPressed, this,
            [this] { assincrono::soltar(confirmarEdicao(), u"[projeto] nome: "_s); });
    fila->addWidget(campo, 1);
    // The reason for a refused name appears as an icon with a tooltip, and the literal form keeps
    // characters in it from being read as markup.
    if (!_erroDoNome.isEmpty()) {
        auto* erro = componentes::iconeFixo(u"erro"_s, c.erro, 16);
        erro->setObjectName(u"erro-do-nome"_s);
        erro->setToolTip(componentes::dicaLiteral(_erroDoNome));
        fila->addWidget(erro);
    }
    auto* confirmar = componentes::botaoDeIcone(u"check"_s, idioma::t(u"Confirmar"_s), caixa);
    confirmar->setObjectName(u"confirmar-nome"_s);
    connect(confirmar, &QToolButton::clicked, this,
            [this] { assincrono::soltar(confirmarEdicao(), u"[projeto] nome: "_s); });
    fila->addWidget(confirmar);
    auto* cancelar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Cancelar"_s), caixa);
    cancelar->setObjectName(u"cancelar-nome"_s);
    connect(cancelar, &QToolButton::clicked, this, [this] { cancelarEdicao(); });
    fila->addWidget(cancelar);
    // The view takes ownership of the widget, which is why it was created without a parent.
    // Setting it also disposes of the widget that stood there before.
    _lista->setIndexWidget(onde, caixa);
    // Placed by hand, as the view may put off arranging its row widgets until its next layout and
    // the field would sit in the wrong place until then.
    caixa->setGeometry(_lista->visualRect(onde));
    campo->setFocus();
}

namespace {
constexpr char kTipoDoItemArrastado[] = "application/x-lumora-item-do-projeto";
} // namespace

// Handles the list's mouse and drag events. True means the event ends here and false lets the list
// treat it as usual, so a press still selects a row. A press records what may be dragged, a move
// past the threshold starts the drag, and the drag events then mark and accept the target.
bool ProjetoPainel::_filtroDoArrasto(QEvent* evento) {
    using namespace modelo_da_arvore;
    switch (evento->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(evento);
        const QModelIndex linha = _lista->indexAt(e->position().toPoint());
        _inicioDoArrasto = e->position().toPoint();
        // The path is kept rather than the index, as the rows may change before the pointer moves.
        // An empty string stands for nothing to drag: another button, or a press on the empty
        // area.
        _arrastado =
            e->button() == Qt::LeftButton && linha.isValid() ? linha.data(caminho).toString() : QString();
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(evento);
        if (_arrastado.isEmpty() || !(e->buttons() & Qt::LeftButton) || !podeEditar()) return false;
        // Below the system's distance the gesture is still a click. With a distance of 10, a move
        // of 4 across and 3 down makes 7 and starts nothing.
        if ((e->position().toPoint() - _inicioDoArrasto).manhattanLength() <
            QApplication::startDragDistance())
            return false;
        const std::optional<arquivos_do_projeto::ItemArquivo> item = _itemDe(_arrastado);
        // Forgotten before the drag begins, so the moves that follow do not start a second one for
        // the same press.
        _arrastado.clear();
        if (!item) return false;
        const tema::Cores& c = tema::atual().cores();
        // The card under the pointer: the item's kind and name on one raised line.
        QLabel cartao;
        cartao.setText(u"  "_s + item->nome + u"  "_s);
        // File names can hold characters such as < and &; plain text keeps the label from reading
        // them as markup.
        cartao.setTextFormat(Qt::PlainText);
        cartao.setMaximumWidth(260);
        cartao.setStyleSheet(
            u"background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:6px;"_s.arg(
                c.containerMaisAlto.name(), c.naSuperficie.name(), c.contornoVariante.name()));
        // The label is not shown on screen, so it has to be given its size by hand before grab()
        // paints it.
        cartao.adjustSize();
        const QString origem = _lista->indexAt(_inicioDoArrasto).data(caminho).toString();
        _modelo->marcarArrasto(origem, QString());
        auto* arrasto = new QDrag(this);
        auto* dados = new QMimeData;
        dados->setData(QString::fromLatin1(kTipoDoItemArrastado), item->caminho.toUtf8());
        arrasto->setMimeData(dados);
        arrasto->setPixmap(cartao.grab());
        // exec() runs its own event loop until the button is released. The DragMove and Drop cases
        // below are therefore entered while this call is still on the stack, and the drop's move
        // may already be under way when it returns.
        arrasto->exec(Qt::MoveAction);
        // The list may have been drawn again meanwhile: every mark goes.
        _modelo->marcarArrasto(QString(), QString());
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast holds for both events, since QDragEnterEvent derives from QDragMoveEvent.
        auto* e = static_cast<QDragMoveEvent*>(evento);
        const QModelIndex linha = _lista->indexAt(e->position().toPoint());
        const bool naPasta = linha.isValid() && linha.data(pasta).toBool();
        // A folder row is its own target. Anywhere else the project's root is, though for an item
        // of the tree a file row is then refused below.
        const QString destino = naPasta ? linha.data(caminho).toString() : QDir::cleanPath(_projeto.caminho);
        bool aceita = false;
        if (e->mimeData()->hasFormat(QString::fromLatin1(kTipoDoItemArrastado))) {
            const QString origem =
                QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(kTipoDoItemArrastado)));
            // A folder refuses itself; a drop on a file row goes nowhere.
            aceita = podeEditar() && (naPasta || !linha.isValid()) &&
                     QDir::cleanPath(origem) != QDir::cleanPath(destino);
        } else if (e->mimeData()->hasUrls()) {
            // Files from the system land in the project's root whichever row is under the pointer,
            // so the row plays no part here.
            aceita = !_ocupado;
        }
        const QModelIndex arrastada =
            indiceDe(QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(kTipoDoItemArrastado))));
        // The source row is marked if it is still in the tree, and a folder is lit just when the
        // drop would be taken. Over the empty area no row is lit, although the root may accept.
        _modelo->marcarArrasto(arrastada.isValid() ? arrastada.data(caminho).toString() : QString(),
                               aceita && naPasta ? destino : QString());
        if (aceita)
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::DragLeave:
        _modelo->marcarArrasto(QString(), QString());
        return false;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(evento);
        // The marks go first, because each branch below returns on its own.
        _modelo->marcarArrasto(QString(), QString());
        const QModelIndex linha = _lista->indexAt(e->position().toPoint());
        const bool naPasta = linha.isValid() && linha.data(pasta).toBool();
        if (e->mimeData()->hasFormat(QString::fromLatin1(kTipoDoItemArrastado))) {
            // Over a file row the drop is consumed without moving anything, in step with the
            // refusal shown during the drag.
            if (linha.isValid() && !naPasta) return true;
            const QString origem =
                QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(kTipoDoItemArrastado)));
            const QString destino =
                naPasta ? linha.data(caminho).toString() : QDir::cleanPath(_projeto.caminho);
            e->acceptProposedAction();
            // The move runs on its own after the event is answered, since an event filter cannot
            // wait for it. moverPara looks the item up again and makes its own checks.
            assincrono::soltar(moverPara(origem, destino), u"[projeto] mover: "_s);
            return true;
        }
        QList<ArquivoSoltado> soltos;
        // Links to pages and other addresses that are not local files are left out. Size and bytes
        // stay empty, so the receiving side takes both from the disk.
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile()) soltos.append(ArquivoSoltado{url.fileName(), url.toLocalFile(), {}, {}});
        if (soltos.isEmpty()) return true;
        e->acceptProposedAction();
        assincrono::soltar(receberArquivosDoSistema(soltos), u"[projeto] soltar: "_s);
        return true;
    }
    default:
        return false;
    }
}

// ---- The problems of the open file

QCoro::Task<> ProjetoPainel::analisarProblemas() {
    Lsp& lsp = _servicos.lsp;
    QPointer<ProjetoPainel> eu = this;
    if (_projeto.remoto() || _projeto.naRede() || !_edicao->aberto() || _analisando) co_return;
    // The server is given paths and not the editor's text, so with unsaved changes the positions
    // it reports could miss the lines on screen.
    if (_edicao->alterado()) {
        _avisar(idioma::t(u"Salve o arquivo antes de analisar."_s));
        co_return;
    }
    const QString raiz = _projeto.caminho;
    const QString arquivo = _edicao->caminho();
    const QString relativo = _relativo(arquivo);
    _analisando = true;
    // The old count stays on display while the flag marks the analysis as running; each way out
    // with the panel alive calls this again with false.
    _edicao->mostrarProblemas(_problemasDoEditor.size(), true);
    QString falha;
    QList<ProblemaCodigo> achados;
    try {
        if (!lsp.descobrir(arquivo)) throw ErroDeEstado(lsp.mensagemIndisponivel(arquivo));
        const ResultadoLsp r = co_await lsp.diagnosticar(raiz, relativo);
        achados = servicos_desenvolvimento::problemasDoLsp(r.dados, relativo);
    } catch (const std::exception& e) {
        // The reason is carried out of the handler, so that success and failure share the same
        // clean-up and the empty string means success.
        falha = textoDaFalhaDoItem(e);
    }
    if (!eu) co_return;
    _analisando = false;
    if (!falha.isEmpty()) {
        // The old list stays.
        _edicao->mostrarProblemas(_problemasDoEditor.size(), false);
        if (isVisible()) _avisar(falha);
        co_return;
    }
    // The result is stored and announced even if the panel was hidden meanwhile; visibility
    // matters for the list that opens next.
    _problemasDoEditor = achados;
    _edicao->mostrarProblemas(_problemasDoEditor.size(), false);
    Q_EMIT diagnosticado();
    if (!isVisible()) co_return;
    const std::optional<ProblemaCodigo> escolhido =
        co_await painel_de_problemas::mostrar(this, _problemasDoEditor);
    // Another file may have been opened while the list was on screen, and a line of the analysed
    // file would mean nothing there, so the jump is made only if the same path is still open.
    if (!eu || !escolhido || _edicao->caminho() != arquivo) co_return;
    _edicao->irParaPosicao(escolhido->linha, escolhido->coluna);
}
