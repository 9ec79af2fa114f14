/*
 * Holds the tools that reach outside the conversation: web search, pictures of local pages, the
 * connected browser, and this computer's applications and controls. Each tool is a coroutine that
 * reads its arguments, obtains the permission it needs, calls a service or an executor callback
 * and packs the outcome into an Acao. Bad arguments and refused permissions mostly surface as
 * exceptions, while an absent browser or a failed action comes back as an Acao with ok false.
 * Where an address or path must be checked or prepared, that happens before the permission
 * question, so the person is asked about a request that can go ahead.
 */
#include "core/ferramentas/corpos_web.h"

#include "core/base/erros.h"

#include "core/desktop/controle_aparelho.h"
#include "core/documentos/imagem_compacta.h"
#include "core/documentos/previa.h"
#include "core/ferramentas/abertura_de_pagina.h"
#include "core/ferramentas/captura_local.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/leitor_de_pagina.h"
#include "core/ferramentas/pesquisa_web.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/casa_lumora.h"
#include "core/texto/idioma.h"
#include "plataforma/abrir_externo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// What a captured page's picture may weigh.
constexpr qint64 kTetoDaCaptura = 32 << 20;

// A missing argument and a blank one both come out as an empty string, so callers need a single
// isEmpty test.
QString textoDoArgumento(const ChamadaDeFerramenta& c, const char* chave) {
    const Json* v = json::campo(c.argumentos, chave);
    return v ? json::formaDeTexto(*v).trimmed() : QString();
}

// Turns a "no" into SemPermissao, so the code after the co_await runs with permission granted. The
// request text is taken by value because it must survive while the coroutine waits for the answer;
// permissoes is a reference and has to outlive that wait.
QCoro::Task<> autorizarOuRecusar(Permissoes& permissoes, Zona zona, Capacidade capacidade, QString pedido) {
    const bool sim = co_await permissoes.autorizar(zona, capacidade, pedido);
    if (!sim) throw SemPermissao(capacidade, pedido);
}

// ---- pesquisar_internet

QCoro::Task<Acao> pesquisarInternet(ChamadaDeFerramenta c) {
    // The query is validated before anything else, so an invalid one does not reach the permission
    // question.
    const QString consulta = fontes_pesquisa::validarConsultaPesquisa(textoDoArgumento(c, "consulta"));
    int limite = PesquisaWeb::kLimitePadrao;
    if (const Json* v = json::campo(c.argumentos, "limite"); v && v->is_number()) {
        // Numbers are narrowed to a million either way before the cast, since converting a double
        // outside int's range is undefined. 1e12 becomes 1000000 here and 10 at the final clamp;
        // 2.9 becomes 2; NaN and infinity keep the default.
        const double d = v->get<double>();
        limite = std::isfinite(d) ? int(std::clamp(d, -1e6, 1e6)) : limite;
    } else if (v) {
        // A number sent as text is accepted: "7" gives 7, while "many" leaves the default in
        // place.
        bool ok = false;
        const int n = json::formaDeTexto(*v).trimmed().toInt(&ok);
        if (ok) limite = n;
    }
    limite = std::clamp(limite, 1, 10);

    co_await autorizarOuRecusar(c.servicos->permissoes(), c.zona, Capacidade::navegador,
                                u"pesquisar na internet por \""_s + consulta + u'"');

    PesquisaWeb& pesquisa = c.servicos->pesquisaWeb();
    // A configured server takes precedence. The house search is used when there is none, and
    // having neither is an error rather than an empty result list.
    const auto servidor = pesquisa.servidorAtivo();
    QList<ResultadoPesquisa> resultados;
    if (servidor) {
        resultados = co_await pesquisa.pesquisar(consulta, limite);
    } else {
        const auto daCasa = c.executor->pesquisarNaCasa;
        if (!daCasa) throw FalhaPesquisa(u"Entre na conta Lumora ou configure um servidor de pesquisa."_s);
        resultados = co_await daCasa(consulta, limite);
    }
    // Both sources pass through the same check, so results from the house search are held to the
    // same rules as those of a configured server.
    resultados = fontes_pesquisa::conferirFontesPesquisa(resultados, limite);
    const QString nomeDoServidor = servidor ? servidor->nome : u"Lumora"_s;

    Json lista = Json::array();
    for (const ResultadoPesquisa& r : resultados)
        lista.push_back(resultado_pesquisa::toJson(r));
    Json saida = Json::object();
    saida["consulta"] = json::utf8(consulta);
    saida["servidor"] = json::utf8(nomeDoServidor);
    saida["resultados"] = lista;
    // The instruction travels inside the result, next to the snippets it speaks of, so the model
    // reads both together.
    saida["instrucao"] =
        "Estes são trechos de busca, não páginas conferidas. Use somente fontes relevantes e cite as URLs "
        "que "
        "sustentam as afirmações. Abra cada fonte usada com ler_pagina; se falhar, informe a limitação e não "
        "apresente o conteúdo como conferido.";
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Pesquisou "_s) + consulta,
                   .saida = json::texto(saida),
                   .detalhe = nomeDoServidor};
}

// ---- capturar_pagina_local

Acao falhou(const ChamadaDeFerramenta& c, const QString& rotulo, const QString& saida,
            const QString& detalhe) {
    // Builds the failed result shared by the page capture and the browser action; the model sees
    // saida, so the callers put there what to do next.
    return Acao{
        .nome = c.ferramenta->nome, .ok = false, .rotulo = rotulo, .saida = saida, .detalhe = detalhe};
}

// The order matters: platform, address, permission, browser, capture. The first steps have no
// effect outside the program, and each one that fails ends the call before the person is asked or
// a browser is started.
QCoro::Task<Acao> capturarPaginaLocal(ChamadaDeFerramenta c) {
    const QString url = textoDoArgumento(c, "url");
    if (!ferramentas::ferramentaDisponivelNestaPlataforma(c.ferramenta->nome))
        co_return falhou(
            c, idioma::t(u"Captura local indisponível"_s),
            u"capturar_pagina_local só funciona no computador (Windows, Linux ou macOS). Neste aparelho "
            u"não há como abrir um navegador invisível."_s,
            url);
    std::optional<Projeto> projeto = c.projeto;
    if (!projeto) projeto = c.servicos->projetos().atual();
    std::optional<QString> pasta;
    // Remote and network projects leave pasta empty, because their path does not name a folder of
    // this computer that a file address could be compared with.
    if (projeto && !projeto->remoto() && !projeto->naRede()) pasta = projeto->caminho;
    const Zona zona = c.zona;
    AnfitriaoDasFerramentas* servicos = c.servicos;
    const auto naCerca = [zona, servicos](const QString& caminho) {
        return servicos->permissoes().dentroDaCerca(zona, caminho);
    };

    // An empty value means the address may be captured; otherwise it holds the reason shown to the
    // model. This first pass judges the address as written, before the disk is touched.
    std::optional<QString> recusa = CercaDeCapturaLocal::recusa(url, naCerca, pasta);
    const QUrl endereco(url);
    if (!recusa && endereco.scheme().toLower() == u"file"_s) {
        // Folds "." and ".." by text alone: /p/a/../b.html becomes /p/b.html. Links are resolved
        // separately below, which needs the file to exist.
        const QString arquivo = QDir::cleanPath(endereco.toLocalFile());
        if (QFileInfo::exists(arquivo)) {
            // Links resolved on both sides, so a link cannot lead out of the project (and a
            // conversation with no local project has no folder to resolve).
            const QString real = nucleo::caminhoReal(arquivo);
            const std::optional<QString> pastaReal =
                pasta ? std::optional<QString>(nucleo::caminhoReal(*pasta)) : std::nullopt;
            recusa = CercaDeCapturaLocal::recusa(QUrl::fromLocalFile(real).toString(), naCerca, pastaReal);
        } else {
            recusa = u"Arquivo não encontrado: "_s + arquivo;
        }
    }
    if (recusa) co_return falhou(c, idioma::t(u"Endereço recusado"_s), *recusa, url);

    // Asked once the address has passed, with the address in the question.
    co_await c.servicos->permissoes().exigir(c.zona, Capacidade::aplicativos,
                                             u"capturar página local: "_s + url);
    const auto navegador = CapturaLocal::localizar();
    if (!navegador)
        co_return falhou(
            c, idioma::t(u"Nenhum navegador encontrado"_s),
            u"Não encontrei Google Chrome, Microsoft Edge, Brave nem Chromium instalado neste computador, "
            u"então não há como tirar o print. Peça à pessoa para instalar um deles (ou apontar a variável "
            u"LUMORA_NAVEGADOR para o executável) e não repita a chamada antes disso."_s,
            url);
    const int largura = int(
        ferramentas::limitado(json::campo(c.argumentos, "largura"), 320, 3840, CapturaLocal::kLarguraPadrao));
    const int altura = int(
        ferramentas::limitado(json::campo(c.argumentos, "altura"), 240, 4320, CapturaLocal::kAlturaPadrao));
    const qint64 espera =
        ferramentas::limitado(json::campo(c.argumentos, "esperar_ms"), 0, CapturaLocal::kMaiorEspera, 0);
    const CapturaDePagina captura = co_await CapturaLocal::capturar(*navegador, url, largura, altura, espera);
    // The browser's own error is preferred; the general sentence covers a capture that ended
    // without bytes and without an explanation.
    if (!captura.bytes)
        co_return falhou(c, idioma::t(u"Não capturou a página local"_s),
                         captura.erro.value_or(u"O navegador não gerou o print."_s), url);
    const QByteArray bytes = *captura.bytes;
    const ferramentas::ImagemParaOModelo imagem = co_await ferramentas::imagemParaOModelo(bytes);

    QString alvo;
    if (endereco.host().isEmpty())
        alvo = ferramentas::_base(url);
    else
        alvo = endereco.host() + (endereco.port() >= 0 ? u':' + QString::number(endereco.port()) : QString());
    // Two sizes are reported because they can differ: the first is the window size requested, the
    // second that of the picture prepared for the model.
    QString saida = u"Print de "_s + url + u" em "_s + QString::number(largura) + u'x' +
                    QString::number(altura) + u" anexado abaixo ("_s + QString::number(imagem.largura) +
                    u'x' + QString::number(imagem.altura) + u")."_s;
    // The model is told when the browser ran without its sandbox, so the fact is not hidden in an
    // otherwise normal success.
    if (captura.semSandbox)
        saida += u"\nAviso: este sistema não deixou o sandbox do navegador subir; o print foi tirado sem "
                 u"sandbox, só "
                 u"para esta página local."_s;
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Capturou "_s) + alvo,
                   .saida = saida,
                   .detalhe = url,
                   .imagens = {ImagemB64(imagem)}};
}

// ---- The connected browser

QCoro::Task<Acao> verNavegadorAberto(ChamadaDeFerramenta c) {
    co_await autorizarOuRecusar(c.servicos->permissoes(), c.zona, Capacidade::navegador,
                                u"ler a aba aberta no navegador"_s);
    // The callback may be unset. No callback, no answer and an empty answer all end in the same
    // "no page open" result with ok false.
    const auto ler = c.executor->lerAbaAtiva;
    std::optional<QString> aba;
    if (ler) aba = co_await ler(c.conversaId);
    const bool tem = aba && !aba->isEmpty();
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = tem,
                   .rotulo = idioma::t(u"Leu a aba aberta"_s),
                   .saida = tem ? *aba : u"Não há uma página aberta no navegador desta conversa."_s,
                   .detalhe = u"Navegador conectado ao Lumora"_s};
}

QCoro::Task<Acao> capturarNavegador(ChamadaDeFerramenta c) {
    co_await autorizarOuRecusar(c.servicos->permissoes(), c.zona, Capacidade::navegador,
                                u"capturar a aba aberta no navegador"_s);
    const auto capturar = c.executor->capturarAbaAtiva;
    std::optional<QString> resposta;
    // Left empty when no callback is set, which the label and text below tell apart from a reply
    // without a picture.
    if (capturar) resposta = co_await capturar();
    QString endereco;
    QList<ImagemB64> imagens;
    if (resposta) {
        // The reply may be plain text instead of JSON. Parsing then yields a discarded value, the
        // block is skipped and the reply is passed on as it came.
        const Json j = Json::parse(resposta->toStdString(), nullptr, false);
        if (j.is_object()) {
            const QUrl url(j.contains("url") ? json::formaDeTexto(j["url"]) : QString(), QUrl::StrictMode);
            const QString esquema = url.scheme().toLower();
            // Just http and https addresses become the detail line; another scheme or a malformed
            // address leaves the general sentence there.
            if (url.isValid() && (esquema == u"http"_s || esquema == u"https"_s)) endereco = url.toString();
            const QString caminho = j.contains("path") ? json::formaDeTexto(j["path"]) : QString();
            // The capture's picture, kept in the program's own pictures folder: read beneath it,
            // as a regular file only (never a FIFO) and under a ceiling, so a path named in the
            // answer that lies elsewhere, or links there, is never read.
            std::optional<QByteArray> bytes;
            if (!caminho.isEmpty() && QFileInfo::exists(caminho)) {
                try {
                    // An exception from the read, such as a path outside the pictures folder,
                    // leaves bytes empty, so the call goes on without an image.
                    bytes = nucleo::Cerca(casa_lumora::pastaLocalDaBiblioteca(u"imagens"_s))
                                .ler(caminho, kTetoDaCaptura);
                } catch (const std::exception&) {
                }
            }
            if (bytes) {
                // A missing or null type counts as JPEG.
                const QString mime = j.contains("mime") && !j["mime"].is_null()
                                         ? json::formaDeTexto(j["mime"])
                                         : u"image/jpeg"_s;
                imagens << ImagemB64{bytes->toBase64(), mime};
            }
        }
    }
    QString saida;
    // The raw reply is shown when no picture could be attached, so an explanation sent by the
    // browser still reaches the model.
    if (!imagens.isEmpty())
        saida = u"Print da aba ativa anexado abaixo."_s;
    else if (resposta)
        saida = *resposta;
    else
        saida = u"Não há extensão Lumora conectada a uma aba autorizada."_s;
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = resposta.has_value(),
                   .rotulo = resposta ? idioma::t(u"Capturou o navegador"_s)
                                      : idioma::t(u"Não capturou o navegador"_s),
                   .saida = saida,
                   .detalhe = endereco.isEmpty() ? u"Evidência visual da aba autorizada"_s : endereco,
                   .imagens = imagens};
}

// What the person is asked before an action in the browser. Its first two words are the action
// and, for an address, its site (scheme, host and port): an answer "always" covers the same
// action on the same site only. An address to open is shown whole, and a project's PHP file
// says that its code runs here.
QString pedidoDoNavegador(const QString& acao, const QUrl& url, const QString& arquivoLocal) {
    // Other actions carry no site: the question names the action and the open tab.
    if (acao != u"open_url") return acao + u" na aba aberta do navegador"_s;
    const QString origem = url.scheme().toLower() + u"://"_s + url.host().toLower() +
                           (url.port() >= 0 ? u':' + QString::number(url.port()) : QString());
    QString texto = u"open_url "_s + origem + u" — abrir no navegador: "_s + url.toString();
    if (arquivoLocal.isEmpty()) return texto;
    // Lower-cased, so INDEX.PHP gets the same warning as index.php.
    const QString extensao = QFileInfo(arquivoLocal).suffix().toLower();
    if (extensao == u"php" || extensao == u"phtml")
        return texto + u" (prévia PHP de "_s + arquivoLocal +
               u": o código PHP do projeto roda neste computador a cada página aberta)"_s;
    return texto + u" (prévia de "_s + arquivoLocal + u')';
}

QCoro::Task<Acao> agirNoNavegador(ChamadaDeFerramenta c) {
    const QString acao = textoDoArgumento(c, "acao");
    if (acao.isEmpty()) throw json::ErroDeFormato("Informe a ação.");
    const auto agir = c.executor->agirNoNavegador;
    // Captures by reference, which holds because it is called just within this coroutine's own
    // body, while c and acao are alive.
    const auto semNavegador = [&c, &acao] {
        return falhou(c, idioma::t(u"Navegador não conectado"_s),
                      u"Conecte a extensão Lumora no Chrome, Edge ou Safari."_s, acao);
    };
    // A copy, because open_url replaces the address in it before the action is sent.
    Json argumentos = c.argumentos;
    QString arquivoLocal;
    QString detalhe = acao;
    if (acao == u"open_url") {
        // The address is prepared first, so the question names the one that will open.
        if (!agir) co_return semNavegador();
        const AberturaNoNavegador::Preparo preparo =
            co_await AberturaNoNavegador::prepararAberturaNoNavegador(
                *c.servicos, c.ferramenta, textoDoArgumento(c, "url"), c.projeto, c.zona);
        // A failed preparation already carries its finished result, which is returned before any
        // question is asked.
        if (preparo.falha) co_return *preparo.falha;
        co_await autorizarOuRecusar(c.servicos->permissoes(), c.zona, Capacidade::navegador,
                                    pedidoDoNavegador(acao, preparo.url, preparo.caminhoLocal));
        argumentos["url"] = json::utf8(preparo.url.toString());
        arquivoLocal = preparo.caminhoLocal;
        detalhe = arquivoLocal.isEmpty() ? preparo.url.toString() : arquivoLocal;
    } else {
        co_await autorizarOuRecusar(c.servicos->permissoes(), c.zona, Capacidade::navegador,
                                    pedidoDoNavegador(acao, {}, {}));
        if (!agir) co_return semNavegador();
    }
    const QString resposta = co_await agir(acao, argumentos);
    // Success is read from the reply's wording: one that starts with "Não foi possível" is a
    // failure. The callback's messages and this prefix must stay in step, or failures would be
    // reported as done.
    const bool feito = !resposta.startsWith(u"Não foi possível"_s);
    QString rotulo = idioma::t(u"Falhou no navegador"_s);
    if (feito)
        rotulo = arquivoLocal.isEmpty() ? idioma::t(u"Agiu no navegador"_s)
                                        : idioma::t(u"Abriu "_s) + ferramentas::_base(arquivoLocal) +
                                              idioma::t(u" no navegador"_s);
    co_return Acao{
        .nome = c.ferramenta->nome,
        .ok = feito,
        .rotulo = rotulo,
        .saida = feito && !arquivoLocal.isEmpty()
                     ? u"Aberto no navegador conectado por um endereço local do Lumora (sem file://): "_s +
                           arquivoLocal
                     : resposta,
        .detalhe = detalhe};
}

// ---- This computer's applications and device controls

bool ehExecutavel(const QFileInfo& info) {
    static const QStringList programas = {u"desktop"_s, u"appimage"_s, u"sh"_s,      u"bash"_s, u"zsh"_s,
                                          u"run"_s,     u"bin"_s,      u"command"_s, u"jar"_s,  u"exe"_s,
                                          u"bat"_s,     u"cmd"_s,      u"py"_s,      u"pl"_s,   u"rb"_s};
    // Either sign is enough. A file named "deploy.sh" without the execute bit is caught by its
    // extension, and an extensionless program by its bit. The suffix is what follows the last dot,
    // so "notes.txt.sh" counts as sh.
    return (info.isFile() && info.isExecutable()) || programas.contains(info.suffix().toLower());
}

QCoro::Task<Acao> abrirNoAparelho(ChamadaDeFerramenta c) {
    const QString alvo = textoDoArgumento(c, "alvo");
    if (alvo.isEmpty()) throw json::ErroDeFormato("Informe o link ou arquivo a abrir.");
    QUrl destino;
    QString mostrado;
    const QUrl web(alvo, QUrl::StrictMode);
    const QString esquema = web.scheme().toLower();
    // A web address needs a valid form, http or https, and a host. Everything else, including
    // other schemes, is treated as a file path and goes through the project's confinement.
    if (web.isValid() && (esquema == u"http"_s || esquema == u"https"_s) && !web.host().isEmpty()) {
        // The same page fence applies before an address is handed to the system's browser.
        if (const auto recusa = CercaDePagina::recusa(alvo)) throw json::ErroDeFormato(recusa->toStdString());
        destino = web;
        mostrado = alvo;
    } else {
        std::optional<Projeto> projeto = c.projeto;
        if (!projeto) projeto = c.servicos->projetos().atual();
        if (projeto && (projeto->remoto() || projeto->naRede()))
            throw json::ErroDeFormato(
                "Arquivo remoto não pode ser aberto por um aplicativo deste aparelho. Baixe-o primeiro.");
        // Like every file tool: inside the project (links followed) and the fence.
        const QString caminho = arquivos_do_projeto::confinar(c.zona, alvo, c.projeto);
        const QFileInfo info(caminho);
        if (!info.exists() && !info.isSymLink())
            throw json::ErroDeFormato(QString(u"Arquivo não encontrado: "_s + caminho).toStdString());
        // Files with a preview return here with ok true though nothing was opened, so no
        // permission is asked; the text tells the model that the choice is left to the person.
        // This comes before the program test, so a previewable file that has its execute bit set
        // still gets its preview.
        if (Previa::ehArquivoVisivel(caminho))
            co_return Acao{.nome = c.ferramenta->nome,
                           .ok = true,
                           .rotulo = idioma::t(u"Prévia pronta: "_s) + ferramentas::_base(caminho),
                           .saida =
                               u"O arquivo foi preparado, mas não foi aberto automaticamente. A pessoa pode "
                               u"escolher Testar no Lumora ou Testar no navegador."_s,
                           .detalhe = caminho};
        // The default application of a program is running it: a file the model may have
        // written is never started this way.
        if (ehExecutavel(info))
            throw json::ErroDeFormato(
                QString(u"Não abro programas nem scripts pelo aplicativo padrão: "_s + caminho)
                    .toStdString());
        destino = QUrl::fromLocalFile(caminho);
        mostrado = caminho;
    }
    // Asked after the checks, with the confined path or the web address that will be opened rather
    // than the model's raw text.
    co_await c.servicos->permissoes().exigir(c.zona, Capacidade::aplicativos, u"abrir "_s + mostrado);
    const bool abriu = abrir_externo::abrir(destino);
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = abriu,
                   .rotulo = (abriu ? idioma::t(u"Abriu "_s) : idioma::t(u"Não abriu "_s)) +
                             ferramentas::_base(mostrado),
                   .saida = abriu ? u"Aberto no aplicativo padrão deste aparelho: "_s + mostrado
                                  : u"O sistema não encontrou um aplicativo capaz de abrir: "_s + mostrado,
                   .detalhe = mostrado};
}

QCoro::Task<Acao> verAparelho(ChamadaDeFerramenta c) {
    co_await c.servicos->permissoes().exigir(c.zona, Capacidade::controleAparelho,
                                             u"ler os controles visíveis da tela"_s);
    const Json tela = co_await ControleAparelho::observar();
    QString detalhe;
    // The window title is preferred, then the package name; with neither, the detail stays empty.
    if (const Json* j = json::campo(tela, "janela"))
        detalhe = json::formaDeTexto(*j);
    else if (const Json* p = json::campo(tela, "pacote"))
        detalhe = json::formaDeTexto(*p);
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Leu a tela do aparelho"_s),
                   .saida = json::texto(tela),
                   .detalhe = detalhe};
}

QCoro::Task<Acao> controlarAparelho(ChamadaDeFerramenta c) {
    // The closed list of actions. A name outside it throws before the permission question, so a
    // new action must be added here as well as in ControleAparelho.
    static const QStringList acoes = {u"clicar"_s,   u"duplo_clique"_s, u"clicar_texto"_s, u"mover"_s,
                                      u"arrastar"_s, u"rolar"_s,        u"digitar"_s,      u"tecla"_s,
                                      u"atalho"_s,   u"focar_janela"_s, u"voltar"_s,       u"inicio"_s,
                                      u"recentes"_s};
    const QString acao = textoDoArgumento(c, "acao").toLower();
    if (!acoes.contains(acao))
        throw json::ErroDeFormato(QString(u"Ação de aparelho desconhecida: "_s + acao).toStdString());
    const Json* t = json::campo(c.argumentos, "texto");
    // Kept untrimmed, because spaces at the ends may be part of what is to be typed. Trimming is
    // used just for the tests and the question.
    const QString texto = t ? json::formaDeTexto(*t) : QString();
    // size() counts UTF-16 units: 8000 pass, 8001 are refused, and an emoji outside the basic
    // plane counts as two.
    if (texto.size() > 8'000) throw json::ErroDeFormato("O texto passa do limite de 8 mil caracteres.");
    const bool precisaTexto = acao == u"clicar_texto" || acao == u"digitar" || acao == u"focar_janela";
    if (precisaTexto && texto.trimmed().isEmpty())
        throw json::ErroDeFormato(QString(acao + u" precisa do campo texto."_s).toStdString());
    // simplified() turns line breaks and runs of spaces into single spaces, so the question stays
    // on one line: typing "a", a line break and "b" asks for "digitar: a b". The action itself
    // still receives the original text.
    const QString pedido = texto.trimmed().isEmpty() ? acao : acao + u": "_s + texto.simplified();
    co_await c.servicos->permissoes().exigir(c.zona, Capacidade::controleAparelho, pedido);
    Json argumentos = c.argumentos;
    // Puts back the trimmed, lower-case name, so "Clicar " and "clicar" reach the device alike and
    // agree with the action passed beside it.
    argumentos["acao"] = json::utf8(acao);
    const Json resposta = co_await ControleAparelho::agir(acao, argumentos);
    const Json* ok = json::campo(resposta, "ok");
    // Only a literal true counts as done. A missing field, the text "true" or the number 1 is
    // reported as a refusal.
    const bool feito = ok && ok->is_boolean() && ok->get<bool>();
    const Json* m = json::campo(resposta, "mensagem");
    QString mensagem = m ? json::formaDeTexto(*m).trimmed() : QString();
    if (mensagem.isEmpty())
        mensagem = feito ? u"Ação executada no aparelho."_s : u"O aparelho recusou a ação."_s;
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = feito,
                   .rotulo = (feito ? idioma::t(u"Executou "_s) : idioma::t(u"Não executou "_s)) + acao,
                   .saida = mensagem,
                   .detalhe = pedido};
}

} // namespace

namespace corpos_web {

// Ties each tool name to its coroutine. The functions are local to this unit, so a tool left out
// here cannot be called. They take the call by value, which keeps its arguments alive in the
// coroutine while it waits.
void registrar(Ferramentas& executor) {
    executor.registrar(u"pesquisar_internet"_s, &pesquisarInternet);
    executor.registrar(u"capturar_pagina_local"_s, &capturarPaginaLocal);
    executor.registrar(u"ver_navegador_aberto"_s, &verNavegadorAberto);
    executor.registrar(u"capturar_navegador"_s, &capturarNavegador);
    executor.registrar(u"agir_no_navegador"_s, &agirNoNavegador);
    executor.registrar(u"abrir_no_aparelho"_s, &abrirNoAparelho);
    executor.registrar(u"ver_aparelho"_s, &verAparelho);
    executor.registrar(u"controlar_aparelho"_s, &controlarAparelho);
}

} // namespace corpos_web
