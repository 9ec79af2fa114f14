/*
 * Carries a plugin from a picked file or a typed link to an installed entry, and turns the
 * failures on the way into sentences in the user's language. Both entry points obtain a manifest,
 * check that the screen still exists and hand over to the shared install step, which shows the
 * consent sheet before the catalogue is asked to install. Dialogs, notices and the usage count are
 * reached through a table of functions, so the flow itself names no concrete dialog. A screen may
 * be destroyed while a dialog is open or a coroutine is suspended, so it is held in a QPointer and
 * tested again after those points.
 */
#include "ui/plugins_acoes/plugins_acoes.h"

#include "core/base/assincrono.h"
#include "core/base/json.h"
#include "core/hooks_lumora/hooks_lumora.h"
#include "core/loja_plugins/loja_plugins.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/plugins_lumora/plugins_lumora.h"
#include "core/portas/conta_de_sync.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "sync/zu_sync.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace acoes_de_plugins {

// Translates one sentence, including those that carry a name inside. Take "Plugin não encontrado:
// abc.": the lead-in has 23 characters and the ending 1, so the middle 3, "abc", replace {x} in
// the translated template. A sentence that fits no template is looked up whole.
QString traduzirFrase(const QString& frase) {
    // The table is built on each call, so the templates are translated again each time. The
    // lead-in and ending stay in Portuguese because they are compared with the incoming text; they
    // must match the wording used where the error is raised, or the sentence falls through to the
    // plain lookup.
    const struct {
        QString modelo, antes, depois;
    } comNome[] = {
        {idioma::t(u"Ação sem executor disponível: {x}."_s), u"Ação sem executor disponível: "_s, u"."_s},
        {idioma::t(u"Hook não encontrado: {x}."_s), u"Hook não encontrado: "_s, u"."_s},
        {idioma::t(u"Identificador de servidor MCP inválido: {x}."_s),
         u"Identificador de servidor MCP inválido: "_s, u"."_s},
        {idioma::t(u"O servidor MCP {x} precisa de uma URL HTTPS."_s), u"O servidor MCP "_s,
         u" precisa de uma URL HTTPS."_s},
        {idioma::t(u"O servidor MCP {x} não pode trazer credencial."_s), u"O servidor MCP "_s,
         u" não pode trazer credencial."_s},
        {idioma::t(u"Componente duplicado: {x}."_s), u"Componente duplicado: "_s, u"."_s},
        {idioma::t(u"Componente não encontrado: {x}."_s), u"Componente não encontrado: "_s, u"."_s},
        {idioma::t(u"Permissão desconhecida: {x}."_s), u"Permissão desconhecida: "_s, u"."_s},
        {idioma::t(u"Plugin incompatível com {x}."_s), u"Plugin incompatível com "_s, u"."_s},
        {idioma::t(u"Plugin já instalado: {x}."_s), u"Plugin já instalado: "_s, u"."_s},
        {idioma::t(u"Plugin não encontrado: {x}."_s), u"Plugin não encontrado: "_s, u"."_s},
        // The store's failures: the system's own words, or the server's status, after the lead-in.
        {idioma::t(u"Não consegui alcançar a loja: {x}"_s), u"Não consegui alcançar a loja: "_s, QString()},
        {idioma::t(u"O catálogo respondeu {x}."_s), u"O catálogo respondeu "_s, u"."_s},
    };
    // The first fitting row wins. The strict size test demands at least one character for the name
    // and keeps lead-in and ending from overlapping in a short sentence.
    for (const auto& m : comNome)
        if (frase.startsWith(m.antes) && frase.endsWith(m.depois) &&
            frase.size() > m.antes.size() + m.depois.size())
            return QString(m.modelo).replace(
                u"{x}"_s, frase.mid(m.antes.size(), frase.size() - m.antes.size() - m.depois.size()));
    return idioma::t(frase);
}

// Translates a message that may hold several sentences. The whole text is tried as one sentence
// before it is cut at ". " and translated piece by piece.
QString traduzirRecusa(const QString& texto) {
    // Whole first: a known sentence may hold ". " inside a name.
    const QString inteiro = traduzirFrase(texto);
    // An unchanged result means that no translation was found or that it equals the source. Only
    // then, and only if there is a ". " to cut at, does the split run.
    if (inteiro != texto || !texto.contains(u". "_s)) return inteiro;
    QStringList partes;
    qsizetype inicio = 0;
    // Each piece keeps its full stop, since the templates need it to match, and the space is
    // skipped. For "A. B." the cut is at index 1: the piece is "A." and the next one starts at 3.
    // The join puts the spaces back.
    for (qsizetype i = texto.indexOf(u". "_s); i >= 0; i = texto.indexOf(u". "_s, i + 2)) {
        partes << traduzirFrase(texto.mid(inicio, i + 1 - inicio));
        inicio = i + 2;
    }
    // What follows the last cut has no ". " after it, so the loop never adds it.
    partes << traduzirFrase(texto.mid(inicio));
    return partes.join(u' ');
}

// Rethrows the stored exception so that the handlers can choose by type, and returns the sentence
// to show. A null pointer throws nothing and gives an empty string.
QString textoDaFalha(std::exception_ptr erro) {
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const ErroDaLoja& e) {
        return traduzirFrase(e.mensagem());
    } catch (const nucleo::LeituraExcedida&) {
        return idioma::t(u"O arquivo passou do tamanho aceito."_s);
    } catch (const nucleo::ForaDaCerca&) {
        return idioma::t(u"Não consegui ler o arquivo."_s);
    } catch (const nucleo::FalhaDeLeitura&) {
        return idioma::t(u"Não consegui ler o arquivo."_s);
    } catch (...) {
        // Other exceptions are reduced to their message first; it may hold more than one sentence,
        // hence the splitting translation here.
        return traduzirRecusa(hooks_lumora::mensagemDoErro(std::current_exception()));
    }
    return {};
}

} // namespace acoes_de_plugins

// ---- The sheet

FichaDoPlugin::FichaDoPlugin(const ManifestoPluginLumora& m, bool paraInstalar, QWidget* pai) : QDialog(pai) {
    // Builds the sheet in two modes: with paraInstalar it ends in a cancel and install pair,
    // without it in a single close button. The labels' object names give each part a fixed handle.
    setObjectName(u"ficha-do-plugin"_s);
    setModal(true);
    setWindowTitle(m.nome);
    const tema::Cores& c = tema::atual().cores();
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    fora->setSpacing(tema::espaco::p);
    auto* titulo = componentes::rotuloDeTexto(m.nome);
    titulo->setObjectName(u"titulo"_s);
    titulo->setFont(tema::atual().fonte(tema::Papel::tituloDeDialogo));
    titulo->setWordWrap(true);
    fora->addWidget(titulo);

    auto* rolagem = new QScrollArea;
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* conteudo = new QWidget;
    conteudo->setFixedWidth(460);
    auto* coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    rolagem->setWidget(conteudo);
    fora->addWidget(rolagem, 1);

    // Everything below came from the manifest: plain text.
    const auto texto = [](const QString& t, const char* nome, const QColor& cor = QColor(),
                          double tamanho = 0, bool seminegrito = false) {
        // An invalid colour, a zero size or a false weight leaves that property out, and with none
        // set the label gets no style sheet. Sizes follow the text scale: 12.5 at a scale of 1.2
        // becomes 15.0px.
        auto* l = componentes::rotuloDeTexto(t);
        l->setObjectName(QString::fromLatin1(nome));
        l->setWordWrap(true);
        QString estilo;
        if (cor.isValid()) estilo += u"color: %1;"_s.arg(tema::css(cor));
        if (tamanho > 0)
            estilo += u"font-size: %1px;"_s.arg(tamanho * tema::atual().escalaTexto(), 0, 'f', 1);
        if (seminegrito) estilo += u"font-weight: 600;"_s;
        if (!estilo.isEmpty()) l->setStyleSheet(u"QLabel { "_s + estilo + u" }"_s);
        return l;
    };
    coluna->addWidget(texto(idioma::t(u"De"_s) + u": "_s + m.autor + u" · "_s + m.versao, "autor"));
    if (!m.descricao.isEmpty()) {
        coluna->addSpacing(8);
        coluna->addWidget(texto(m.descricao, "descricao"));
    }
    if (!m.mcpServidores.isEmpty()) {
        coluna->addSpacing(12);
        coluna->addWidget(
            texto(idioma::t(u"Vai conectar estes servidores:"_s), "servidores-titulo", QColor(), 0, true));
        for (const DefinicaoServidorMcp& s : m.mcpServidores) {
            const QUrl url(s.url);
            // Shows the host alone, so the user sees who will be contacted without the path. An
            // address that doesn't parse or has no host is shown as written, rather than leaving
            // the line blank.
            const QString onde = url.isValid() && !url.host().isEmpty() ? url.host() : s.url;
            coluna->addWidget(texto(u"• "_s + s.nome + u" — "_s + onde, "servidor", QColor(), 12.5));
        }
    }
    if (!m.permissoes.isEmpty()) {
        coluna->addSpacing(12);
        coluna->addWidget(
            texto(idioma::t(u"Permissões que ele pede:"_s), "permissoes-titulo", QColor(), 0, true));
        coluna->addWidget(texto(m.permissoes.join(u", "_s), "permissoes", c.naSuperficieVariante, 12.5));
    }
    if (paraInstalar) {
        coluna->addSpacing(12);
        coluna->addWidget(texto(idioma::t(u"Ele entra desligado. Nada roda até você ligar."_s), "desligado",
                                c.naSuperficieVariante, 12));
    }
    coluna->addStretch();
    // Wide enough for the content and its scroll bar; tall enough for all of it up to a point.
    rolagem->setMinimumWidth(460 + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    // The labels wrap, so the height is measured at the same 460 as the fixed content width;
    // change one and the other must follow. Content needing 500 pixels gets a minimum of 360 and
    // scrolls.
    rolagem->setMinimumHeight(std::min(360, coluna->totalHeightForWidth(460) + 3 * tema::espaco::g));

    auto* botoes = new QHBoxLayout;
    botoes->setContentsMargins(0, tema::espaco::p, 0, 0);
    botoes->addStretch();
    if (paraInstalar) {
        auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
        cancelar->setObjectName(u"cancelar"_s);
        auto* instalar = componentes::botao(idioma::t(u"Instalar"_s), "preenchido");
        instalar->setObjectName(u"instalar"_s);
        botoes->addWidget(cancelar);
        botoes->addWidget(instalar);
        connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
        connect(instalar, &QPushButton::clicked, this, &QDialog::accept);
    } else {
        auto* fechar = componentes::botao(idioma::t(u"Fechar"_s));
        fechar->setObjectName(u"fechar"_s);
        botoes->addWidget(fechar);
        // Closing counts as a rejection, so a sheet opened just for reading never reports
        // acceptance.
        connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    }
    fora->addLayout(botoes);
}

// Blocks in a nested event loop until the sheet closes. True means that the user agreed to
// install; in reading mode the result is false however the sheet was closed.
bool FichaDoPlugin::mostrar(QWidget* pai, const ManifestoPluginLumora& manifesto, bool paraInstalar) {
    FichaDoPlugin ficha(manifesto, paraInstalar, pai);
    return ficha.exec() == QDialog::Accepted && paraInstalar;
}

namespace {

// Returns nothing on cancel, but an accepted empty field gives an empty string, which the caller
// has to handle.
std::optional<QString> pedirLinkPelaCaixa(QWidget* pai) {
    QDialog d(pai);
    d.setObjectName(u"instalar-por-link"_s);
    d.setWindowTitle(idioma::t(u"Instalar por link"_s));
    auto* coluna = new QVBoxLayout(&d);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Instalar por link"_s), "tituloDeDialogo"));
    coluna->addWidget(componentes::rotulo(idioma::t(u"Endereço HTTPS do manifesto"_s), "legenda"));
    auto* campo = new QLineEdit;
    campo->setObjectName(u"endereco"_s);
    campo->setPlaceholderText(u"https://…/plugin.json"_s);
    campo->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    campo->setMinimumWidth(380);
    coluna->addWidget(campo);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    auto* continuar = componentes::botao(idioma::t(u"Continuar"_s), "preenchido");
    continuar->setObjectName(u"continuar"_s);
    botoes->addWidget(cancelar);
    botoes->addWidget(continuar);
    coluna->addLayout(botoes);
    QObject::connect(cancelar, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(continuar, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(campo, &QLineEdit::returnPressed, &d, &QDialog::accept);
    campo->setFocus();
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return campo->text().trimmed();
}

} // namespace

// ---- The actions

AcoesDePlugins::AcoesDePlugins(Servicos servicos) : _s(std::move(servicos)) {}

// The permission set that instalar passes to the catalogue along with the manifest.
const QSet<QString>& AcoesDePlugins::permissoes() {
    return plugin_manifesto::permissoesConhecidas();
}

// Wires the real dialogs, store and catalogue. Both references are kept as plain pointers, so the
// two objects must outlive the actions built from this table.
AcoesDePlugins::Servicos
AcoesDePlugins::servicosDoSistema(CatalogoPluginsLumora& catalogo, LojaPlugins& loja,
                                  std::function<ValidadorPluginLumora::Disponiveis()> componentes) {
    Servicos s;
    s.catalogo = &catalogo;
    s.loja = &loja;
    s.componentes = std::move(componentes);
    // The lambda captures nothing, so its coroutine can outlive the table it was called from.
    // Without a sync account or a provider profile it ends before any request.
    s.contar = []() -> QCoro::Task<> {
        try {
            app_state::ContaDeSync* conta = app_state::contaDeSync();
            const auto perfil = conta ? conta->provedorDaSincronia() : std::nullopt;
            if (!perfil) co_return;
            const QString chave = co_await conta->chaveDoPerfil(perfil->id);
            const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
            co_await cliente.registrarUsoDeRecurso(u"loja_instalou"_s);
        } catch (...) {
            // A count is never worth a failure (a missing key included).
        }
    };
    s.escolherArquivo = [](QWidget* tela) -> std::optional<QString> {
        const QString caminho = QFileDialog::getOpenFileName(tela, idioma::t(u"Plugin de um arquivo"_s),
                                                             QString(), u"JSON (*.json)"_s);
        if (caminho.isEmpty()) return std::nullopt;
        return caminho;
    };
    s.pedirLink = &pedirLinkPelaCaixa;
    s.ficha = &FichaDoPlugin::mostrar;
    // The error flag is ignored here: failures and successes use the same notice.
    s.avisar = [](QWidget* tela, const QString& texto, bool) { AvisoNoTopo::avisarNoTopo(tela, texto); };
    return s;
}

// The screen is tested before _s is read, because after an await these actions may have gone with
// it.
void AcoesDePlugins::_avisar(const QPointer<QWidget>& tela, const QString& texto, bool erro) const {
    if (tela && _s.avisar) _s.avisar(tela, texto, erro);
}

// Returns false when the sheet is missing or declined, the screen has gone or the catalogue
// throws. Once the catalogue has installed the plugin the answer is true, even with no screen left
// to tell. The manifest is taken by value, so the coroutine owns it while suspended.
QCoro::Task<bool> AcoesDePlugins::instalar(QWidget* tela, ManifestoPluginLumora manifesto) {
    QPointer<QWidget> eu(tela);
    // The order matters: the sheet runs an event loop, so the screen is checked after it returns.
    if (!_s.ficha || !_s.ficha(tela, manifesto, true) || !eu) co_return false;
    std::exception_ptr falha;
    ManifestoPluginLumora instalado;
    try {
        instalado = co_await _s.catalogo->instalar(
            std::move(manifesto), _s.componentes ? _s.componentes() : ValidadorPluginLumora::Disponiveis{},
            permissoes());
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        _avisar(eu, acoes_de_plugins::textoDaFalha(falha), true);
        co_return false;
    }
    // The screen is gone: nothing more (its actions went with it).
    if (!eu) co_return true;
    // Counted whatever the source, never awaited.
    if (_s.contar) assincrono::soltar(_s.contar(), u"[plugins] "_s);
    _avisar(eu, idioma::t(u"Instalado (desligado)"_s) + u": "_s + instalado.nome, false);
    co_return true;
}

// Reads and parses the picked file, then joins the common install step. Cancelling the picker ends
// it silently; a read or parse failure is shown as a notice.
QCoro::Task<> AcoesDePlugins::instalarDeArquivo(QWidget* tela) {
    QPointer<QWidget> eu(tela);
    const std::optional<QString> caminho = _s.escolherArquivo ? _s.escolherArquivo(tela) : std::nullopt;
    if (!caminho || !eu) co_return;
    std::optional<ManifestoPluginLumora> manifesto;
    try {
        // A picked file: a regular file only (never a FIFO or a device), within the cap.
        const QByteArray bytes = nucleo::lerArquivoEscolhido(*caminho, kTetoDoArquivo);
        const std::optional<Json> lido = json::tentarLer(bytes, 64);
        // Thrown inside the try so that a bad file takes the same route to the notice as a failed
        // read.
        if (!lido) throw ErroDaLoja(TEXTO_TRADUZIVEL(u"O arquivo não é um JSON válido."_s));
        if (!lido->is_object())
            throw ErroDaLoja(TEXTO_TRADUZIVEL(u"O manifesto precisa ser um objeto JSON."_s));
        manifesto = ManifestoPluginLumora::fromJson(*lido);
    } catch (...) {
        _avisar(eu, acoes_de_plugins::textoDaFalha(std::current_exception()), true);
        co_return;
    }
    if (!eu) co_return;
    // The manifest is always set here, since the handler above returns.
    co_await instalar(eu, std::move(*manifesto));
}

QCoro::Task<> AcoesDePlugins::instalarPorLink(QWidget* tela) {
    QPointer<QWidget> eu(tela);
    const std::optional<QString> link = _s.pedirLink ? _s.pedirLink(tela) : std::nullopt;
    // A blank link is treated like a cancel: no request and no notice.
    if (!link || link->trimmed().isEmpty() || !eu) co_return;
    std::optional<ManifestoPluginLumora> manifesto;
    try {
        // The download may suspend for long enough that the screen closes, hence the second check
        // before the sheet is opened.
        manifesto = co_await _s.loja->manifestoDeUrl(link->trimmed());
    } catch (...) {
        _avisar(eu, acoes_de_plugins::textoDaFalha(std::current_exception()), true);
        co_return;
    }
    if (!eu) co_return;
    co_await instalar(eu, std::move(*manifesto));
}
