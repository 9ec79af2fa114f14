/*
 * Finds the commands a project uses to check its own code and runs them in the conversation's
 * terminal. validarProjeto picks the project, takes its commands from the project index or, when
 * that yields none, from the marker files at the root, and runs the first one, or the whole list
 * at level completo, until one fails. Marker text arrives through a reader function, so the same
 * detection serves local and remote projects. A marker that cannot be read just adds no command,
 * while a missing project or a network folder throws.
 */
#include "core/ferramentas/corpos_validacao.h"

#include "core/base/erros.h"
#include "core/ferramentas/ferramentas.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/nucleo/cerca.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/terminal/resumo_de_testes.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// Lower runs earlier. The tests go from top to bottom, so a command that mentions both lint and
// test ranks 0. The space in " check" lets "cargo check" rank 0 without matching the letters
// inside a longer word such as "precheck".
int prioridade(const QString& comando) {
    const QString c = comando.toLower();
    if (c.contains(u"analyze"_s) || c.contains(u"lint"_s) || c.contains(u"typecheck"_s) ||
        c.contains(u" check"_s))
        return 0;
    if (c.contains(u"test"_s)) return 1;
    if (c.contains(u"build"_s) || c.contains(u"compile"_s)) return 2;
    return 3;
}

// The most of a marker file (package.json, Makefile…) read.
constexpr qint64 kMaiorMarcador = 4 * 1024 * 1024;

// A local project's marker, read as UTF-8 with malformed sequences replaced.
std::function<QCoro::Task<std::optional<QString>>(QString)> leitorLocal(const QString& raiz) {
    // The root is captured by value because the reader outlives this call. The coroutine reads it
    // from the closure, so the returned function must stay alive until its task ends.
    return [raiz](QString marcador) -> QCoro::Task<std::optional<QString>> {
        // Beneath the project: a marker that is a link out, a FIFO or past the ceiling is none.
        try {
            co_return QString::fromUtf8(nucleo::Cerca(raiz).ler(marcador, kMaiorMarcador));
        } catch (const std::runtime_error&) {
            co_return std::nullopt;
        }
    };
}

QCoro::Task<Acao> validarProjeto(ChamadaDeFerramenta c) {
    std::optional<Projeto> projeto = c.projeto;
    // The call's own project wins; the currently open one is the fallback.
    if (!projeto) projeto = c.servicos->projetos().atual();
    if (!projeto) throw ErroDeEstado(u"Abra um projeto antes de validar."_s);
    if (projeto->naRede())
        throw ErroDeEstado(
            u"A validação precisa rodar no Desk que compartilha esta pasta. Conecte o executor daquele "
            u"aparelho e tente novamente."_s);
    // Stays empty for a remote project whose executor has no leitorRemoto. Detection is then
    // skipped and the call ends with the "no verifier" answer.
    std::function<QCoro::Task<std::optional<QString>>(QString)> ler;
    if (projeto->remoto()) {
        const auto& f = *c.executor;
        if (f.leitorRemoto) ler = f.leitorRemoto(c.zona, *projeto, c.conversaId);
    } else {
        ler = leitorLocal(projeto->caminho);
    }
    QStringList comandos;
    // A local project's index already knows its verifiers; the marker files are the fallback.
    if (!projeto->remoto()) {
        // A failing index is not fatal: the list is emptied and the marker files get their turn.
        try {
            const Projeto local = *projeto;
            if (const auto mapa = co_await c.servicos->inteligenciaProjeto().mapear(local))
                comandos = ferramentas::ordenarValidadoresParaTeste(mapa->comandos);
        } catch (...) {
            comandos.clear();
        }
    }
    if (comandos.isEmpty() && ler) comandos = co_await ferramentas::comandosDeValidacaoParaTeste(ler);
    const QString nome = c.ferramenta->nome;
    if (comandos.isEmpty())
        co_return Acao{
            .nome = nome,
            .ok = false,
            .rotulo = idioma::t(u"Nenhum validador encontrado"_s),
            .saida = u"O projeto não declara um teste, lint, análise ou build conhecido. Use "
                     u"linguagem_diagnosticar ou rode explicitamente o comando recomendado pelo próprio "
                     u"projeto."_s,
            .detalhe = projeto->caminho};
    const Json* nivel = json::campo(c.argumentos, "nivel");
    // Without nivel "completo" one command survives, the best ranked. For a Flutter project that
    // is "flutter analyze", and "flutter test" is left out.
    if (!(nivel && nivel->is_string() && json::qs(*nivel) == u"completo")) comandos = comandos.mid(0, 1);

    const auto terminal = c.servicos->terminais().de(c.executor->conversaDeExecucao(c.conversaId));
    QStringList blocos;
    for (const QString& comando : comandos) {
        // An empty result means the terminal did not open, which is reported apart from a command
        // that ran and failed.
        const std::optional<SaidaDoComando> saida =
            co_await terminal->rodar(c.zona, comando, projeto->caminho, c.turnoId);
        if (!saida)
            co_return Acao{.nome = nome,
                           .ok = false,
                           .rotulo = idioma::t(u"Falhou validação"_s) + u": "_s + comando,
                           .saida = u"O terminal não abriu para executar "_s + comando + u'.',
                           .detalhe = comando};
        QString bloco = u"$ "_s + comando + u'\n' + saida->textoDoComando();
        // Trailing blank lines go, so the blocks join evenly in the summary.
        while (!bloco.isEmpty() && bloco.back().isSpace())
            bloco.chop(1);
        blocos << bloco;
        // The blocks so far, including the failing one, go into the answer; later commands are not
        // started.
        if (!saida->deuCerto())
            co_return Acao{.nome = nome,
                           .ok = false,
                           .rotulo = idioma::t(u"Falhou validação"_s) + u": "_s + comando,
                           .saida = resumo_de_testes::saidaComResumoDeTestes(blocos, projeto->caminho),
                           .detalhe = comando};
    }
    co_return Acao{.nome = nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Projeto validado"_s),
                   .saida = resumo_de_testes::saidaComResumoDeTestes(blocos, projeto->caminho),
                   .detalhe = comandos.join(u" && "_s)};
}

} // namespace

namespace ferramentas {

QStringList ordenarValidadoresParaTeste(const QStringList& comandos) {
    QStringList unicos;
    for (const QString& c : comandos)
        if (!unicos.contains(c)) unicos << c;
    // Rank first, then text, which makes the order independent of how the commands were found.
    // "npm run test", "npm run build", "cargo test", "cargo check" becomes "cargo check", "cargo
    // test", "npm run test", "npm run build".
    std::stable_sort(unicos.begin(), unicos.end(), [](const QString& a, const QString& b) {
        const int pa = prioridade(a), pb = prioridade(b);
        return pa != pb ? pa < pb : a < b;
    });
    return unicos;
}

QCoro::Task<QStringList>
comandosDeValidacaoParaTeste(std::function<QCoro::Task<std::optional<QString>>(QString)> ler) {
    // Wraps the reader so that an exception of whatever kind counts as a missing marker, and one
    // bad file does not hide the others.
    auto lerMarcador = [ler](QString marcador) -> QCoro::Task<std::optional<QString>> {
        try {
            co_return co_await ler(std::move(marcador));
        } catch (...) {
            co_return std::nullopt;
        }
    };
    // Every marker is read once, in the table's order.
    QHash<QString, QString> marcadores;
    const QStringList nomes{u"pubspec.yaml"_s,     u"package.json"_s, u"pyproject.toml"_s,
                            u"requirements.txt"_s, u"Cargo.toml"_s,   u"go.mod"_s,
                            u"composer.json"_s,    u"pom.xml"_s,      u"build.gradle"_s,
                            u"build.gradle.kts"_s};
    for (const QString& nome : nomes) {
        const std::optional<QString> lido = co_await lerMarcador(nome);
        if (lido) marcadores.insert(nome, *lido);
    }
    auto tem = [&](const char* nome) { return marcadores.contains(QString::fromLatin1(nome)); };
    QStringList comandos;
    if (tem("pubspec.yaml")) {
        // Matches a line holding just "flutter:", at any indentation, so both the top-level
        // section and the usual SDK dependency count. "flutter: 3.0" on one line does not.
        static const QRegularExpression flutter(u"^\\s*flutter:\\s*$"_s, QRegularExpression::MultilineOption);
        if (flutter.match(marcadores.value(u"pubspec.yaml"_s)).hasMatch())
            comandos << u"flutter analyze"_s << u"flutter test"_s;
        else
            comandos << u"dart analyze"_s << u"dart test"_s;
    }
    if (tem("package.json")) {
        // Parsing without exceptions: malformed JSON gives a discarded value, which is not an
        // object, so it contributes no command.
        const Json j = Json::parse(marcadores.value(u"package.json"_s).toStdString(), nullptr, false);
        const Json* scripts = j.is_object() ? json::campo(j, "scripts") : nullptr;
        // The script's presence is enough; its text is not looked at. Names outside these four are
        // ignored.
        if (scripts && scripts->is_object())
            for (const char* s : {"lint", "typecheck", "test", "build"})
                if (scripts->contains(s)) comandos << u"npm run "_s + QString::fromLatin1(s);
    }
    // Either Python marker, or both, gives one command.
    if (tem("pyproject.toml") || tem("requirements.txt")) comandos << u"python -m pytest"_s;
    if (tem("Cargo.toml")) comandos << u"cargo check"_s << u"cargo test"_s;
    if (tem("go.mod")) comandos << u"go test ./..."_s;
    if (tem("composer.json")) comandos << u"composer test"_s;
    if (tem("pom.xml")) comandos << u"mvn test"_s;
    if (tem("build.gradle") || tem("build.gradle.kts")) comandos << u"./gradlew test"_s;
    co_return ordenarValidadoresParaTeste(comandos);
}

} // namespace ferramentas

namespace corpos_validacao {

void registrar(Ferramentas& executor) {
    executor.registrar(u"validar_projeto"_s, validarProjeto);
}

} // namespace corpos_validacao
