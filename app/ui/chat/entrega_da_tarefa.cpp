/*
 * Works out what a finished task can offer the person and shows it as a row of buttons. `resolver`
 * lets only a completed execution with a valid receipt through, gathers the files it touched, and
 * has `escolherPrevia` pick one page among those inside the project folder. That disk work is kept
 * for a short time in the `ConferidasDasEntregas` the caller passes in. `AcoesDaEntrega` then
 * builds one button for each thing the result allows, and its clicks lead to `abrirPrevia` and
 * `abrirPasta`, which check again what may have changed since.
 */
#include "ui/chat/entrega_da_tarefa.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/documentos/previa.h"
#include "core/documentos/servidor_previa.h"
#include "core/nucleo/cerca.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/texto/idioma.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/abrir_com.h"
#include "ui/arquivos/previa_page.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/tema.h"
#include "ui/chat/sanfona_de_acoes.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// How long a checked result is reused before the disk is read again, and how many results are kept
// at once.
constexpr qint64 validadeMs = 30'000;
constexpr int maximoDeConferidas = 64;

// Each end loses at most one quote, matching or not: 'site/index.html' with its quotes becomes
// site/index.html. Spaces are trimmed before the quotes, so those inside them stay.
QString semAspas(QString c) {
    c = c.trimmed();
    if (c.startsWith(u'\'') || c.startsWith(u'"')) c.remove(0, 1);
    if (c.endsWith(u'\'') || c.endsWith(u'"')) c.chop(1);
    return c;
}

// The page to preview among the candidates: "index" pages first, then the newest.
// Paths are compared after resolving links, so a link inside the project cannot lead
// the preview outside it.
std::optional<QString> escolherPrevia(const QString& pasta, const std::set<QString>& candidatos) {
    // An optional, so that construction, which throws for a folder it refuses, can sit in the
    // `try` while the object lives on for the loop.
    std::optional<nucleo::Cerca> cerca;
    try {
        cerca.emplace(pasta);
    } catch (const nucleo::ForaDaCerca&) {
        return std::nullopt;
    }
    const QString raiz = cerca->raizReal();
    struct Guardado {
        QString caminho;
        bool index;
        qint64 modificado;
    };
    QList<Guardado> guardados;
    for (const QString& bruto : candidatos) {
        const QString c = semAspas(bruto);
        if (c.isEmpty() || !Previa::ehArquivoVisivel(c)) continue;
        // Relative candidates are taken from the real root, absolute ones as they are.
        // "a/../b.html" becomes "b.html" under the root before the fence checks it.
        const QString junto = QDir::cleanPath(QDir::isAbsolutePath(c) ? c : raiz + u'/' + c);
        // Beneath the folder as given or as it really is, every link followed staying there.
        QString relativoReal;
        try {
            // A candidate outside the fence is skipped alone; the others still compete.
            relativoReal = cerca->real(junto);
        } catch (const nucleo::ForaDaCerca&) {
            continue;
        }
        const QFileInfo info(junto);
        if (!info.exists() || !info.isFile()) continue;
        // The path kept is the resolved one, rebuilt from the real root, so what is opened later
        // is what was checked here. "." stands for the root itself.
        const QString real = relativoReal == u"." ? raiz : raiz + u'/' + relativoReal;
        const QDateTime quando = info.lastModified();
        if (!quando.isValid()) continue;
        // The name is tested on the path as given, without its last suffix: "Index.html" counts as
        // an index page, "index.min.html" does not.
        guardados << Guardado{real, info.completeBaseName().toLower() == u"index"_s,
                              quando.toMSecsSinceEpoch()};
    }
    if (guardados.isEmpty()) return std::nullopt;
    // An index.html from 10:00 beats a sobre.html from 11:00; between two index pages the newer
    // wins. Equal times keep the order of the set, so the choice does not vary between calls.
    std::stable_sort(guardados.begin(), guardados.end(), [](const Guardado& a, const Guardado& b) {
        if (a.index != b.index) return a.index;
        return a.modificado > b.modificado;
    });
    return guardados.first().caminho;
}

} // namespace

std::optional<EntregaDaTarefa> EntregaDaTarefa::resolver(const QList<AcaoDaIa>& acoes,
                                                         const std::optional<ExecucaoDaTarefa>& execucao,
                                                         const std::optional<Projeto>& projeto,
                                                         const Projetos& projetos,
                                                         ConferidasDasEntregas& conferidas) {
    if (!execucao || !projeto) return std::nullopt;
    if (leitura_da_execucao::etapaEfetiva(*execucao) != u"concluida"_s ||
        !leitura_da_execucao::comprovanteValido(*execucao))
        return std::nullopt;
    // For a project that is not on this machine its path says nothing about the local disk, so
    // this returns before any file is looked at, with neither preview nor local folder.
    if (projeto->remoto() || projeto->naRede() || !projetos.daquiMesmo(*projeto))
        return EntregaDaTarefa{*projeto, std::nullopt, false};

    std::set<QString> candidatos;
    // Three sources feed one set, so a path named by several of them counts once. A checkpoint
    // file enters by its destination, or by its own path when the destination is blank.
    if (const std::optional<CheckpointSalvo> checkpoint = CheckpointSalvo::de(*execucao))
        for (const ArquivoSalvoDoCheckpoint& a : checkpoint->arquivos)
            candidatos.insert(a.caminhoDestino.trimmed().isEmpty() ? a.caminho : a.caminhoDestino);
    for (const AcaoDaIa& a : acoes)
        if (a.ok() && chat_page::acaoEhEdicaoDeArquivo(a)) candidatos.insert(a.detalhe());
    for (const QString& c : leitura_da_execucao::arquivosPersistidos(*execucao))
        candidatos.insert(c);

    // std::set orders by character code.
    QStringList chave{projeto->caminho};
    for (const QString& c : candidatos)
        chave << c;
    // The null character cannot occur in a path, so two different lists never join into the same
    // key. File times are not part of it: a page changed on disk shows up only once the entry
    // expires.
    const QString chaveTexto = chave.join(QChar(0));

    const qint64 agora = relogio::agoraMs();
    auto& cache = conferidas._lista;
    // An entry made at 100000 is served up to 129999 and worked out again from 130000 on.
    for (const auto& [k, v] : std::as_const(cache))
        if (k == chaveTexto && agora - v.em < validadeMs)
            return EntregaDaTarefa{*projeto, v.previa, v.pastaLocal};

    const bool existe = QFileInfo(projeto->caminho).isDir();
    const std::optional<QString> previa =
        existe ? escolherPrevia(projeto->caminho, candidatos) : std::nullopt;
    using Conferida = ConferidasDasEntregas::Conferida;
    // The expired entry of this key goes first. With 64 entries that leaves 63, and the loop below
    // evicts nobody else's.
    cache.removeIf([&chaveTexto](const QPair<QString, Conferida>& e) { return e.first == chaveTexto; });
    // New and renewed entries are appended, so the first one is the one checked longest ago.
    while (cache.size() >= maximoDeConferidas)
        cache.removeFirst();
    cache.append({chaveTexto, Conferida{agora, existe, previa}});
    // A missing folder is still a delivery, only without preview and with `pastaLocal` false.
    return EntregaDaTarefa{*projeto, previa, existe};
}


// `entrega` is taken by value so that the coroutine keeps its own copy if the button row is
// destroyed while it waits. `servidor` is a reference and must outlive the call.
QCoro::Task<> EntregaDaTarefa::abrirPrevia(EntregaDaTarefa entrega, QWidget* contexto, bool noLumora,
                                           ServidorPrevia& servidor) {
    if (!entrega.previa) co_return;
    // The widget may be deleted during the wait below, so each later use checks this pointer
    // first.
    QPointer<QWidget> guarda(contexto);
    const QString arquivo = *entrega.previa;
    QUrl endereco;
    try {
        endereco = (co_await servidor.abrir(arquivo, entrega.projeto.caminho)).url;
    } catch (const FalhaServidorPrevia& falha) {
        if (guarda)
            AvisoNoTopo::avisarNoTopo(guarda, idioma::t(servidor_previa::mensagemFalhaServidorPrevia(falha)));
        co_return;
    } catch (const std::exception& e) {
        if (guarda)
            AvisoNoTopo::avisarNoTopo(guarda, idioma::t(u"Não consegui abrir a prévia"_s) + u": "_s +
                                                  QString::fromUtf8(e.what()));
        co_return;
    }
    // Without its widget there is nowhere to show the page, and the address just obtained is
    // dropped.
    if (!guarda) co_return;
    const std::optional<QString> raiz = entrega.projeto.caminho;
    const std::optional<QString> semConteudo;
    if (noLumora)
        co_await previa_page::testarUriNoLumora(guarda, endereco, QFileInfo(arquivo).fileName(), arquivo);
    else
        co_await abrir_com::mostrarAbrirCom(guarda, endereco, arquivo, raiz, true, semConteudo);
}

void EntregaDaTarefa::abrirPasta(const EntregaDaTarefa& entrega, QWidget* contexto) {
    // Checked again at the click, since the folder may have vanished after `resolver` saw it.
    if (!QFileInfo(entrega.projeto.caminho).isDir()) {
        AvisoNoTopo::avisarNoTopo(contexto, idioma::t(u"Pasta não encontrada"_s));
        return;
    }
    if (!abrir_externo::abrir(QUrl::fromLocalFile(entrega.projeto.caminho)))
        AvisoNoTopo::avisarNoTopo(contexto, idioma::t(u"Não consegui abrir a pasta"_s));
}

AcoesDaEntrega::AcoesDaEntrega(EntregaDaTarefa entrega, std::function<void()> abrirProjeto, QWidget* pai,
                               ServidorPrevia& servidor)
    : QWidget(pai), _entrega(std::move(entrega)), _servidor(servidor) {
    setObjectName(u"acoes-pos-conclusao"_s);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
    linha->setSpacing(tema::espaco::xs);
    const tema::Cores& c = tema::atual().cores();
    // Captures by reference, which is fine only because it is called within this constructor; the
    // actions it connects capture `this` instead.
    const auto botao = [&](const QString& id, const QString& icone, const QString& texto,
                           std::function<void()> acao) {
        auto* b = new QToolButton;
        b->setObjectName(id);
        b->setText(texto);
        b->setIcon(recursos::iconeDaInterface(icone, c.primaria));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            u"QToolButton { color: %1; padding: 4px 8px; border-radius: 8px; }"
            u"QToolButton:hover { background: %2; }"_s.arg(tema::css(c.primaria), tema::css(c.hover)));
        connect(b, &QToolButton::clicked, this, std::move(acao));
        linha->addWidget(b);
    };
    // An empty `abrirProjeto` means no button, not a dead one.
    if (abrirProjeto)
        botao(u"conclusao-arquivos-projeto"_s, u"pasta"_s, idioma::t(u"Arquivos do projeto"_s), abrirProjeto);
    if (_entrega.pastaLocal)
        botao(u"conclusao-abrir-pasta"_s, u"abrirFora"_s, idioma::t(u"Abrir pasta"_s),
              [this] { EntregaDaTarefa::abrirPasta(_entrega, this); });
    if (_entrega.previa) {
        botao(u"conclusao-abrir-lumora"_s, u"olho"_s, idioma::t(u"Abrir no Lumora"_s), [this] {
            // The click does not wait for the task. `_entrega` is copied into it, and this row
            // serves as the context that the task watches.
            assincrono::soltar(EntregaDaTarefa::abrirPrevia(_entrega, this, true, _servidor),
                               u"[entrega] "_s);
        });
        botao(u"conclusao-testar-navegador"_s, u"globo"_s, idioma::t(u"Testar no navegador"_s), [this] {
            assincrono::soltar(EntregaDaTarefa::abrirPrevia(_entrega, this, false, _servidor),
                               u"[entrega] "_s);
        });
    }
    linha->addStretch();
}

// Names only the buttons that were built, so a condition not met in the constructor shows as a
// missing name.
QStringList AcoesDaEntrega::botoes() const {
    QStringList r;
    for (QToolButton* b : findChildren<QToolButton*>())
        r << b->objectName();
    return r;
}
