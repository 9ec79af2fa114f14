// The command line of an official client for one turn: its arguments per client and
// permission regime, the text on its standard input and the prompt that flattens the
// conversation. Nothing here keeps state.

#include "runtime_oficial/runtime_oficial.h"

#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/texto/idioma.h"
#include "llm/raciocinio_provedor.h"
#include "runtime_oficial/runtime_oficial_versao.h"

#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Codex is given only this variable's name, through bearer_token_env_var, and reads the token from
// its environment, so the value stays out of the codex arguments built here. Whatever starts codex
// has to set the variable under exactly this name.
constexpr char16_t kVariavelDoToken[] = u"LUMORA_PONTE_MCP_TOKEN";

using runtime_oficial::RegimeDoRuntime;

// The commands an edit-regime claude or copilot runs without asking, as their permission
// rules write them.
constexpr const char16_t* kComandosPermitidos[] = {u"git diff",     u"npm test",        u"npm run test",
                                                   u"flutter test", u"flutter analyze", u"dart test",
                                                   u"pytest",       u"cargo test",      u"go test"};

// Leaves one entry of kComandosPermitidos out for copilot. Both the argument builder and
// direitosDoRuntime filter through it, so the rules passed and the list shown stay the same.
// QStringView compares the text; comparing the pointers would only compare addresses.
bool comandoDoCopilot(const char16_t* c) {
    return QStringView(c) != u"npm run test";
}

// What a client that reads the conversation on standard input gets on its command line
// (gemini and qwen read standard input first and add this to it).
constexpr char16_t kPedidoNaEntrada[] = u"Responda à última mensagem da conversa acima.";

QString emAspasJson(const QString& texto) {
    return json::texto(json::js(texto));
}

// Adds either both items or none. With an empty name or "auto" the option is left out and the
// client picks its own model.
void acrescentarModelo(QStringList& a, const QString& modelo) {
    if (runtime_oficial::devePassarModeloAoRuntime(modelo)) a << u"--model"_s << modelo.trimmed();
}

// The text is translated while it still holds {id} and filled in afterwards; the other order would
// look up a different key for each client.
QString naoEncontrado(const QString& id) {
    return idioma::t(u"Cliente oficial {id} não encontrado."_s).replace(u"{id}"_s, id);
}

QString desconhecido(const QString& id) {
    return idioma::t(u"Runtime oficial desconhecido: {id}"_s).replace(u"{id}"_s, id);
}

} // namespace

namespace runtime_oficial {

// The result is used as a configuration key and inside tool names, so other text here depends on
// it: "plano" gives "lumora_plano", the slug plan mode demands, and "lumora_arquivos" gives the
// "lumora_lumora_arquivos" named in the approval instruction.
QString servidorMcpDoRuntime(const QString& grupo) {
    return u"lumora_"_s + grupo;
}

// Surrounding spaces and letter case do not count, so " Auto " is false just like an empty name.
// Normal runs take false as "leave the option out", while a codex plan takes it as a reason to
// refuse.
bool devePassarModeloAoRuntime(const QString& modelo) {
    const QString m = modelo.trimmed();
    return !m.isEmpty() && m.toLower() != u"auto";
}

bool urlPontePlanoValidaParaTeste(const QString& endereco) {
    const QUrl url(endereco, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"http") return false;
    if (url.host() != u"127.0.0.1" || url.port() <= 0) return false;
    return url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

// Approval of edits wins over full access: in code mode with both set the result is leitura,
// because the client's own tools must not write when writes go through the application's approval.
// Outside code mode the other two flags change nothing.
RegimeDoRuntime regimeDoRuntime(bool modoCodigo, bool acessoCompleto, bool aprovarEdicoes) {
    if (!modoCodigo || aprovarEdicoes) return RegimeDoRuntime::leitura;
    return acessoCompleto ? RegimeDoRuntime::total : RegimeDoRuntime::edicao;
}

// Must agree with the branch that builds the arguments: for these clients entradaDoRuntimeOficial
// sends nothing on standard input, so the command line has to name the file.
bool pedidoEmArquivo(const QString& id) {
    return id == u"copilot";
}

QString textoDoPedidoEmArquivo(const QString& arquivo) {
    return u"A conversa inteira com o Lumora está no arquivo "_s + arquivo +
           u". Leia esse arquivo por completo e responda à última mensagem dele."_s;
}

// Each client has its own branch that returns a finished list, and an id that matches none throws
// ErroDeEstado instead of yielding an empty command line. Options and values are separate list
// items, so nothing is quoted for a shell. Only codex and muse are told the folder by option; the
// others work in the directory their process is started in. The bridge servers are written only
// into the codex and claude arguments.
QStringList _argumentosDeExecucaoNormal(const QString& id, const QString& arquivoDoPedido,
                                        const QString& pasta, const QString& modelo, const QString& thinking,
                                        const QStringList& imagens,
                                        const QList<ServidorPonteRuntime>& servidores,
                                        const QString& configuracaoClaude, bool modoCodigo,
                                        bool acessoCompleto, bool aprovarEdicoes, bool comandos) {
    // Every branch below derives its permissions from this one value, so a change in
    // regimeDoRuntime reaches all clients at once.
    const RegimeDoRuntime regime = regimeDoRuntime(modoCodigo, acessoCompleto, aprovarEdicoes);
    // Full access opens every door, the commands one too.
    if (regime == RegimeDoRuntime::total) comandos = true;
    QStringList a;
    if (id == u"codex") {
        a << u"exec"_s << u"--json"_s << u"--ephemeral"_s << u"--skip-git-repo-check"_s;
        // Exactly one of the two forms is passed: the bypass option already removes the sandbox,
        // so no sandbox mode goes with it.
        if (regime == RegimeDoRuntime::total)
            a << u"--dangerously-bypass-approvals-and-sandbox"_s;
        else
            a << u"--sandbox"_s
              << (regime == RegimeDoRuntime::edicao ? u"workspace-write"_s : u"read-only"_s);
        // aprovarEdicoes forces leitura, so this accompanies the read-only sandbox: codex does not
        // stop to ask for an approval that nobody could give on its terminal.
        if (aprovarEdicoes) a << u"-c"_s << u"approval_policy=\"never\""_s;
        // Its read-only sandbox keeps commands to reads; a writable one runs no command when
        // commands are closed.
        if (regime == RegimeDoRuntime::edicao && !comandos) a << u"-c"_s << u"features.shell_tool=false"_s;
        a << u"-C"_s << pasta;
        acrescentarModelo(a, modelo);
        // When the thinking level maps to no effort, the override is left out and codex keeps its
        // default. The claude branch treats its own mapping the same way.
        if (const auto esforco = raciocinio_provedor::esforcoCodex(thinking))
            a << u"-c"_s << u"model_reasoning_effort="_s + *esforco;
        // One option per image, in list order. The prompt tells the model that the images come in
        // the same order as their labels, so the list must not be sorted or thinned out here.
        for (const QString& imagem : imagens)
            a << u"--image="_s + imagem;
        // Each server takes four overrides. Its tools are approved in advance because the run
        // cannot ask. The timeout of 900 seconds is 15 minutes, far above the 30 seconds of plan
        // mode, since a call that writes may sit waiting for a person's approval in the
        // application.
        for (const ServidorPonteRuntime& s : servidores) {
            // The slug goes unquoted into a dotted key, as in mcp_servers.lumora_plano.url, so it
            // must be a plain key: a dot in it would be read as one more level.
            const QString base = u"mcp_servers."_s + s.slug;
            a << u"-c"_s << base + u".url="_s + emAspasJson(s.url);
            a << u"-c"_s
              << base + u".bearer_token_env_var=\""_s + QString::fromUtf16(kVariavelDoToken) + u'"';
            a << u"-c"_s << base + u".default_tools_approval_mode=\"approve\""_s;
            a << u"-c"_s << base + u".tool_timeout_sec=900"_s;
        }
        // Makes codex read its prompt from standard input, which is where entradaDoRuntimeOficial
        // puts it.
        a << u"-"_s;
        return a;
    }
    if (id == u"claude") {
        // The conversation and its images come on standard input, as one JSON line.
        a << u"-p"_s << u"--input-format"_s << u"stream-json"_s;
        // In print mode claude refuses stream-json output unless --verbose is given too, so these
        // options go together. The permission mode must be the very next item appended.
        a << u"--output-format"_s << u"stream-json"_s << u"--verbose"_s << u"--permission-mode"_s;
        a << (regime == RegimeDoRuntime::total    ? u"bypassPermissions"_s
              : regime == RegimeDoRuntime::edicao ? u"acceptEdits"_s
                                                  : u"default"_s);
        // Denied tools stay denied whatever the allow list says. Reading closes edits and Bash; an
        // edit run without commands closes Bash alone; full access denies nothing.
        if (regime == RegimeDoRuntime::leitura)
            a << u"--disallowedTools"_s << u"Edit,Write,NotebookEdit,Bash"_s;
        else if (regime == RegimeDoRuntime::edicao && !comandos)
            a << u"--disallowedTools"_s << u"Bash"_s;
        // Narrows the built-in tools to the three that read. Tools of an MCP server are not
        // built-in ones, so the bridge that performs approved writes remains available.
        if (aprovarEdicoes) a << u"--tools"_s << u"Read,Glob,Grep"_s;
        // In print mode nobody can answer a permission question, so a tool that needs permission
        // has to be listed beforehand. With commands open and one server the value reads
        // Read,Glob,Grep,Edit,Write,Bash(git diff:*), the other commands, and then mcp__ followed
        // by the slug.
        if (regime == RegimeDoRuntime::edicao) {
            QString permitidas = u"Read,Glob,Grep,Edit,Write"_s;
            if (comandos)
                for (const char16_t* c : kComandosPermitidos)
                    permitidas += u",Bash("_s + QString::fromUtf16(c) + u":*)"_s;
            // A server name with no tool after it allows every tool of that server.
            for (const ServidorPonteRuntime& s : servidores)
                permitidas += u",mcp__"_s + s.slug;
            // Appended as one comma-separated item.
            a << u"--allowedTools"_s << permitidas;
        } else if (regime == RegimeDoRuntime::leitura && !servidores.isEmpty()) {
            // At reading, only the bridge tools have to be listed for claude to call them without
            // asking.
            QStringList nomes;
            for (const ServidorPonteRuntime& s : servidores)
                nomes << u"mcp__"_s + s.slug;
            a << u"--allowedTools"_s << nomes.join(u',');
        }
        // The option needs a value after it, so an empty configuration leaves out both items.
        if (!servidores.isEmpty() && !configuracaoClaude.isEmpty())
            a << u"--mcp-config"_s << configuracaoClaude;
        acrescentarModelo(a, modelo);
        if (const auto esforco = raciocinio_provedor::esforcoClaudeCli(thinking))
            a << u"--effort"_s << *esforco;
        return a;
    }
    if (id == u"gemini" || RuntimeOficial::runtimeQwen(id)) {
        // Both read the conversation on standard input and add the prompt item to it.
        QString texto = QString::fromUtf16(kPedidoNaEntrada);
        // These clients take an image as a path marked with @ inside the prompt. Two images append
        // a blank line, then @/tmp/a.png and @/tmp/b.png on a line each.
        if (!imagens.isEmpty()) {
            QStringList refs;
            for (const QString& imagem : imagens)
                refs << u'@' + imagem;
            texto += u"\n\n"_s + refs.join(u'\n');
        }
        a << u"-p"_s << texto << u"--output-format"_s << u"stream-json"_s;
        if (id != u"gemini") a << u"--include-partial-messages"_s;
        // A run without a terminal cannot be asked: at "default" it only reads, at "auto_edit"
        // it edits but runs no command.
        if (regime == RegimeDoRuntime::total && id != u"gemini")
            a << u"--yolo"_s;
        else
            a << u"--approval-mode"_s
              << (regime == RegimeDoRuntime::total    ? u"yolo"_s
                  : regime == RegimeDoRuntime::edicao ? u"auto_edit"_s
                                                      : u"default"_s);
        // Only gemini's edit runs get this option; its reading runs are held back by the approval
        // mode and its full runs are meant to reach outside the folder.
        if (id == u"gemini" && regime == RegimeDoRuntime::edicao) a << u"--sandbox"_s;
        acrescentarModelo(a, modelo);
        return a;
    }
    if (id == u"copilot") {
        // The conversation is read from a private file: its prompt item only names it.
        a << u"-p"_s << textoDoPedidoEmArquivo(arquivoDoPedido) << u"--no-ask-user"_s
          << u"--output-format=json"_s;
        // The option takes a folder, not a file: for /tmp/x/pedido.txt it is given /tmp/x. Without
        // it copilot could be denied the file that holds the conversation when it lies outside the
        // working directory.
        const QString pastaDoPedido = QFileInfo(arquivoDoPedido).path();
        if (!arquivoDoPedido.isEmpty()) a << u"--add-dir"_s << pastaDoPedido;
        for (const QString& imagem : imagens)
            a << u"--attachment"_s << imagem;
        if (regime == RegimeDoRuntime::total) {
            a << u"--allow-all"_s;
        } else if (regime == RegimeDoRuntime::edicao) {
            // Each tool needs its own --allow-tool, so the option is repeated in front of every
            // name.
            for (const char16_t* f : {u"create", u"edit", u"apply_patch", u"view", u"grep", u"glob"})
                a << u"--allow-tool"_s << QString::fromUtf16(f);
            if (comandos) {
                // Gives rules such as shell(git diff:*), which match the command with whatever
                // arguments follow it.
                for (const char16_t* c : kComandosPermitidos)
                    if (comandoDoCopilot(c))
                        a << u"--allow-tool"_s << u"shell("_s + QString::fromUtf16(c) + u":*)"_s;
            } else {
                // With commands closed, the whole shell tool is denied, not merely left off the
                // allowed list.
                a << u"--deny-tool"_s << u"shell"_s;
            }
        } else {
            // Both denials are needed for a reading run, because a shell could change files even
            // with the write tool closed.
            a << u"--deny-tool"_s << u"write"_s << u"--deny-tool"_s << u"shell"_s;
        }
        acrescentarModelo(a, modelo);
        return a;
    }
    if (id == u"muse") {
        a << u"exec"_s << u"--json"_s << u"--no-session-log"_s << u"--workspace"_s << pasta;
        // The three regimes exclude one another, so exactly one of these options is passed.
        if (regime == RegimeDoRuntime::total)
            a << u"--yolo"_s;
        else if (regime == RegimeDoRuntime::edicao)
            a << u"--disable-approval"_s;
        else
            a << u"--disable-write"_s;
        // The shell stays open at full access, or at edit with commands open. Reading closes it
        // even when comandos is true. runtimeRodaComandos gives the same answer for this client,
        // and the two must change together.
        if (regime != RegimeDoRuntime::total && !(regime == RegimeDoRuntime::edicao && comandos))
            a << u"--disable-shell"_s;
        acrescentarModelo(a, modelo);
        for (const QString& imagem : imagens)
            a << u"--image="_s + imagem;
        // The prompt comes on standard input.
        a << u"-"_s;
        return a;
    }
    throw ErroDeEstado(desconhecido(id));
}

// Puts into sentences what the argument builder grants, so a change to a client's options needs a
// matching change here. An unknown id does not throw; it falls through to the general sentences.
QStringList direitosDoRuntime(const QString& id, RegimeDoRuntime regime, const QString& pasta,
                              bool comandos) {
    // Translates first and fills in the folder afterwards, so the translation key does not vary
    // with the path.
    const auto f = [&pasta](const char16_t* texto) {
        return idioma::t(QString::fromUtf16(texto)).replace(u"{pasta}"_s, pasta);
    };
    if (regime == RegimeDoRuntime::total) comandos = true;
    if (regime == RegimeDoRuntime::leitura) {
        QStringList l{f(u"ler os arquivos de {pasta}")};
        // The read-only codex keeps its shell tool and relies on the sandbox, which is why it
        // alone gets this extra line.
        if (id == u"codex") l << f(u"rodar comandos que só leem, na proteção do próprio cliente");
        return l;
    }
    if (regime == RegimeDoRuntime::total)
        return {f(u"editar, criar e apagar arquivos em {pasta} e fora dela"),
                f(u"rodar qualquer comando neste computador sem perguntar")};
    QStringList l{f(u"editar e criar arquivos em {pasta}")};
    // Asks the shared rule, not the flag: gemini and qwen end here even with comandos true.
    if (!runtimeRodaComandos(id, regime, comandos)) {
        l << f(u"sem rodar comandos");
        return l;
    }
    // These two run a fixed list of commands without asking, so the list is spelled out: nine
    // names for claude and eight for copilot.
    if (id == u"claude" || id == u"copilot") {
        QStringList nomes;
        for (const char16_t* c : kComandosPermitidos)
            if (id == u"claude" || comandoDoCopilot(c)) nomes << QString::fromUtf16(c);
        // The helper fills in only {pasta}, so the command names need this second replacement.
        l << f(u"rodar sem perguntar: {comandos}").replace(u"{comandos}"_s, nomes.join(u", "_s));
        // Allowing a test command by name also allows whatever the project's scripts run under
        // that name.
        l << f(u"os testes rodam o que os scripts do projeto mandarem");
    } else if (id == u"codex") {
        l << f(
            u"rodar qualquer comando sem perguntar, na proteção do próprio cliente: ele só grava em {pasta} "
            u"e fica sem rede");
    } else {
        l << f(u"rodar qualquer comando em {pasta} sem perguntar");
    }
    return l;
}

// The regime decides before the flag does: full access is true even with comandos false, and
// reading is false even with it true. The flag matters only at edicao.
bool runtimeRodaComandos(const QString& id, RegimeDoRuntime regime, bool comandos) {
    if (regime == RegimeDoRuntime::total) return true;
    if (regime == RegimeDoRuntime::leitura) return false;
    // gemini and qwen run no command at "auto_edit": nothing could approve it.
    return comandos && id != u"gemini" && !RuntimeOficial::runtimeQwen(id);
}

// A plan run only reads, and reaches the project through the bridge instead of the client's own
// tools. The checks throw before any argument is built for that client. The model and the isolated
// folder are required for codex alone, so claude returns before those two checks.
QStringList argumentosDePlanoRuntimeOficial(const QString& id, const QString& modelo, const QString& thinking,
                                            const QStringList& imagens,
                                            const QList<ServidorPonteRuntime>& servidores,
                                            const QString& configuracaoClaude,
                                            const QString& pastaPlanoIsolada) {
    if (id != u"codex" && id != u"claude") throw ErroDeEstado(mensagemRuntimePlanoIndisponivel(u"muse"_s));
    // No server at all is accepted, and so is exactly one with the plan slug on a loopback
    // address; two servers fail even if both are good. The size test comes first because it guards
    // servidores[0].
    const bool ponteValida =
        servidores.isEmpty() || (servidores.size() == 1 && servidores[0].slug == u"lumora_plano" &&
                                 urlPontePlanoValidaParaTeste(servidores[0].url));
    if (!ponteValida)
        throw ErroDeEstado(
            idioma::t(u"O modo Plano deste cliente precisa da ponte interna de leitura do Lumora."_s));
    QStringList a;
    if (id == u"claude") {
        a << u"-p"_s << u"--input-format"_s << u"stream-json"_s;
        a << u"--output-format"_s << u"stream-json"_s << u"--verbose"_s << u"--bare"_s << u"--restricted"_s
          << u"--permission-mode"_s << u"default"_s << u"--tools"_s << QString() << u"--allowedTools"_s;
        QStringList leitura;
        // Unlike normal runs, which allow a whole server, a plan names each reading tool in full,
        // as in mcp__lumora_plano__ler_arquivo. The server part is written out here and must match
        // the slug checked above.
        for (const char16_t* f : {u"ler_arquivo", u"listar_pasta", u"encontrar_arquivos", u"buscar_arquivos"})
            leitura << u"mcp__lumora_plano__"_s + QString::fromUtf16(f);
        a << leitura.join(u',');
        // The strict option makes claude use only the servers in the configuration passed here and
        // ignore those configured elsewhere. Keep --mcp-config last, since its value is the next
        // item appended.
        a << u"--disallowedTools"_s
          << u"Read,Glob,Grep,Bash,Edit,Write,NotebookEdit,WebFetch,WebSearch,Agent,Task"_s
          << u"--strict-mcp-config"_s << u"--mcp-config"_s;
        // Some value must follow the option, so a plan without servers or without a configuration
        // passes an object with no servers.
        a << ((servidores.isEmpty() || configuracaoClaude.isEmpty()) ? u"{\"mcpServers\":{}}"_s
                                                                     : configuracaoClaude);
        a << u"--no-session-persistence"_s;
        acrescentarModelo(a, modelo);
        if (const auto esforco = raciocinio_provedor::esforcoClaudeCli(thinking))
            a << u"--effort"_s << *esforco;
        return a;
    }
    // Codex is told below to ignore the user's configuration, so a model chosen there would not
    // apply. Once past this check the name is known to be usable, and --model is added without
    // testing again.
    if (!devePassarModeloAoRuntime(modelo))
        throw ErroDeEstado(idioma::t(u"Escolha um modelo específico antes de iniciar o Plano."_s));
    // This folder, not the project's, becomes the working directory of codex, so there is no
    // sensible fallback when it is empty.
    if (pastaPlanoIsolada.isEmpty())
        throw ErroDeEstado(idioma::t(u"O modo Plano exige uma configuração temporária isolada."_s));
    a << u"exec"_s << u"--json"_s << u"--ephemeral"_s << u"--skip-git-repo-check"_s
      << u"--ignore-user-config"_s << u"--sandbox"_s << u"read-only"_s << u"-C"_s << pastaPlanoIsolada;
    // Each entry becomes its own -c override in TOML, which is why string values carry inner
    // quotes. The one that empties mcp_servers has to come before the bridge's overrides below;
    // placed after them it would wipe out the bridge.
    for (const char16_t* c : {u"approval_policy=\"never\"",
                              u"cli_auth_credentials_store=\"file\"",
                              u"features.apps=false",
                              u"features.plugins=false",
                              u"features.remote_plugin=false",
                              u"features.hooks=false",
                              u"features.daemon_auto_start=false",
                              u"features.shell_snapshot=false",
                              u"features.shell_tool=false",
                              u"features.view_image=false",
                              u"features.skill_search=false",
                              u"features.skip_host_skill_discovery=true",
                              u"project_doc_max_bytes=0",
                              u"project_doc_fallback_filenames=[]",
                              u"features.multi_agent=false",
                              u"features.browser_use=false",
                              u"features.browser_use_external=false",
                              u"features.computer_use=false",
                              u"features.image_generation=false",
                              u"features.skill_mcp_dependency_install=false",
                              u"features.workspace_dependencies=false",
                              u"features.goals=false",
                              u"features.in_app_local_automation=false",
                              u"features.memories=false",
                              u"web_search=\"disabled\"",
                              u"mcp_servers={}",
                              u"shell_environment_policy.inherit=\"none\"",
                              u"shell_environment_policy.set={}",
                              u"shell_environment_policy.experimental_use_profile=false"})
        a << u"-c"_s << QString::fromUtf16(c);
    // Runs at most once, as the check at the top admits no more than one server. Its timeouts are
    // short, 15 seconds to start and 30 per call, since plan tools only read.
    for (const ServidorPonteRuntime& s : servidores) {
        const QString base = u"mcp_servers."_s + s.slug;
        a << u"-c"_s << base + u".url="_s + emAspasJson(s.url);
        a << u"-c"_s << base + u".bearer_token_env_var=\""_s + QString::fromUtf16(kVariavelDoToken) + u'"';
        a << u"-c"_s << base + u".startup_timeout_sec=15"_s;
        a << u"-c"_s << base + u".default_tools_approval_mode=\"approve\""_s;
        a << u"-c"_s << base + u".tool_timeout_sec=30"_s;
    }
    a << u"--model"_s << modelo.trimmed();
    if (const auto esforco = raciocinio_provedor::esforcoCodex(thinking))
        a << u"-c"_s << u"model_reasoning_effort="_s + *esforco;
    for (const QString& imagem : imagens)
        a << u"--image="_s + imagem;
    a << u"-"_s;
    return a;
}

// Plan mode is tested first and overrides code mode, full access, approval and commands: none of
// those flags is handed to the plan builder, nor is the project folder.
QStringList argumentosDeExecucaoRuntimeOficial(const QString& id, const QString& arquivoDoPedido,
                                               const QString& pasta, const QString& modelo,
                                               const QString& thinking, const QStringList& imagens,
                                               const QList<ServidorPonteRuntime>& servidores,
                                               const QString& configuracaoClaude, bool modoCodigo,
                                               bool acessoCompleto, bool aprovarEdicoes, bool modoPlano,
                                               const QString& pastaPlanoIsolada, bool comandos) {
    if (modoPlano)
        return argumentosDePlanoRuntimeOficial(id, modelo, thinking, imagens, servidores, configuracaoClaude,
                                               pastaPlanoIsolada);
    return _argumentosDeExecucaoNormal(id, arquivoDoPedido, pasta, modelo, thinking, imagens, servidores,
                                       configuracaoClaude, modoCodigo, acessoCompleto, aprovarEdicoes,
                                       comandos);
}

// Has three outcomes: nullopt for a client that reads a file, the bare prompt for most others, and
// a JSON line for claude. The nullopt is not the same as empty text, so callers should test for
// presence.
std::optional<QString> entradaDoRuntimeOficial(const QList<ImagemB64>& normalizadas, const QString& prompt,
                                               const QString& id) {
    if (pedidoEmArquivo(id)) return std::nullopt;
    if (id != u"claude") return prompt;
    // Created as an array explicitly so that it stays one even with a single item. The text goes
    // first and the images follow in their order, matching the labels inside the prompt.
    Json conteudo = Json::array();
    conteudo.push_back(Json{{"type", "text"}, {"text", json::utf8(prompt)}});
    for (const ImagemB64& imagem : normalizadas)
        conteudo.push_back(Json{{"type", "image"},
                                {"source",
                                 {{"type", "base64"},
                                  {"media_type", json::utf8(imagem.mime)},
                                  {"data", imagem.b64.toStdString()}}}});
    // Claude's stream-json input holds one message per line, so the closing newline marks the end
    // of this one. Line breaks inside the prompt are escaped by the JSON and do not split it.
    const Json linha{{"type", "user"}, {"message", {{"role", "user"}, {"content", std::move(conteudo)}}}};
    return json::texto(linha) + u'\n';
}

} // namespace runtime_oficial

// Writes the conversation as sections headed by the role in capitals, so a user message "Oi"
// becomes [USER] and then Oi on the next line. The keys of both maps are positions in historico,
// so they must be computed on this same list, before anything is removed from it.
QString RuntimeOficialTransport::promptParaTeste(const QList<OutMessage>& historico,
                                                 const std::optional<QString>& system,
                                                 const QMap<int, int>& naoEnviadas,
                                                 const QMap<int, QStringList>& rotulos) {
    QStringList secoes;
    // A blank instruction is skipped, but one with content is copied as it stands, outer spaces
    // included.
    if (system && !system->trimmed().isEmpty()) secoes << u"[INSTRUÇÃO DO LUMORA]\n"_s + *system;
    for (int i = 0; i < historico.size(); ++i) {
        const OutMessage& m = historico[i];
        QStringList linhas;
        const QString texto = m.content.trimmed();
        if (!texto.isEmpty()) linhas << texto;
        // An index missing from the map gives an empty list here, and zero in the count below, so
        // callers need to fill in only the messages that have images.
        const QStringList l = rotulos.value(i);
        if (!l.isEmpty()) {
            const bool uma = l.size() == 1;
            linhas << u'[' + (uma ? u"imagem anexada"_s : u"imagens anexadas"_s) + u" nesta mensagem: "_s +
                          l.join(u", "_s) + u" — "_s + (uma ? u"enviada"_s : u"enviadas"_s) +
                          u" junto com este pedido, na mesma ordem]"_s;
        }
        // One message can get both notes. With three images of which one is sent, the first note
        // names that one and this note counts the other two.
        const int n = naoEnviadas.value(i);
        if (n > 0) {
            const bool uma = n == 1;
            linhas << u'[' + QString::number(n) + u' ' + (uma ? u"imagem anexada"_s : u"imagens anexadas"_s) +
                          u" nesta mensagem não "_s + (uma ? u"foi reenviada"_s : u"foram reenviadas"_s) +
                          u" agora; se precisar dela, peça para a pessoa mandar de novo]"_s;
        }
        // A message with neither text nor image notes leaves no section, not even its heading.
        if (!linhas.isEmpty()) secoes << u'[' + m.role.toUpper() + u"]\n"_s + linhas.join(u'\n');
    }
    return secoes.join(u"\n\n"_s);
}

// Adds the approval rules under the same condition that makes regimeDoRuntime choose leitura
// because of approval. Otherwise the instruction comes back untouched, absent or not. The server
// named in the text must stay equal to what servidorMcpDoRuntime returns for that group.
std::optional<QString>
RuntimeOficialTransport::systemComAprovacaoParaTeste(const std::optional<QString>& system,
                                                     const ChatOptions& opcoes) {
    if (!(opcoes.modoCodigo && opcoes.aprovarAntesDeGravar)) return system;
    return system.value_or(QString()) + u"\n\nAs ferramentas nativas estão em somente leitura. Para qualquer "
                                        u"gravação, edição ou remoção, use "
                                        u"as ferramentas do servidor lumora_lumora_arquivos. O aplicativo "
                                        u"pede a aprovação e salva o checkpoint "
                                        u"antes de gravar. Não tente escrever por shell ou contornar esta "
                                        u"política. Leia o arquivo novamente "
                                        u"após a aprovação."_s;
}

// The parameters are taken by value because a coroutine can be suspended at co_await after the
// caller's own variables are gone; references could then dangle.
QCoro::Task<InvocacaoRuntime> RuntimeOficialTransport::invocacaoParaTeste(
    QString runtimeId, QString modelo, QString prompt, QString pasta, bool acessoCompleto,
    QString configuracaoClaude, bool modoCodigo, QString thinking, QStringList caminhosDeImagem,
    QList<ImagemB64> normalizadas, QList<ServidorPonteRuntime> servidores, bool aprovarEdicoes,
    bool modoPlano, QString pastaPlanoIsolada, QString arquivoDoPedido, bool comandos) {
    // The program is looked up first, so a client that is not installed throws before any argument
    // is built.
    const auto programa = co_await RuntimeOficial::executavel(runtimeId);
    if (!programa) throw ErroDeEstado(naoEncontrado(runtimeId));
    QStringList imagens = caminhosDeImagem;
    // claude takes its images on standard input: its command line only asks whether any exist.
    if (runtimeId == u"claude") {
        // Paths are dropped and replaced with positions: two images give "1" and "2". The image
        // data itself travels in r.entrada.
        imagens.clear();
        for (qsizetype i = 0; i < normalizadas.size(); ++i)
            imagens << QString::number(i + 1);
    }
    InvocacaoRuntime r;
    r.argumentos = runtime_oficial::argumentosDeExecucaoRuntimeOficial(
        runtimeId, arquivoDoPedido, pasta, modelo, thinking, imagens, servidores, configuracaoClaude,
        modoCodigo, acessoCompleto, aprovarEdicoes, modoPlano, pastaPlanoIsolada, comandos);
    r.programa = *programa;
    // Stays without a value for copilot, so in that case the conversation must already be in
    // arquivoDoPedido when the program starts.
    r.entrada = runtime_oficial::entradaDoRuntimeOficial(normalizadas, prompt, runtimeId);
    co_return r;
}
