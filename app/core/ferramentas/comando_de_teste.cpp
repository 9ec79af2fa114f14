#include "core/ferramentas/comando_de_teste.h"

#include "core/base/cifra.h"
#include "core/base/json.h"
#include "core/ferramentas/configuracoes_execucao.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/trabalho.h"
#include "data/store.h"
#include "data/store_preferencias.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace comando_de_teste {

namespace {

const QString kChave = u"comandos-de-teste-aprovados"_s;

// The bytes of a file beneath the project folder; none when it is missing, not a regular file,
// reached through a link out, or larger than a run configuration may be.
std::optional<QByteArray> lerDoProjeto(const QString& pasta, const QString& relativo) {
    try {
        const nucleo::Cerca cerca(pasta);
        if (!cerca.existe(relativo)) return std::nullopt;
        return cerca.ler(relativo, ConfiguracoesExecucaoProjeto::kMaiorArquivo);
    } catch (...) {
        return std::nullopt;
    }
}

// A script entry as text: a string, or a list of strings run one after the other.
std::optional<QString> textoDoScript(const Json& scripts, const QString& nome) {
    const Json* v = json::campo(scripts, nome.toUtf8().constData());
    if (!v) return std::nullopt;
    if (v->is_string()) return json::qs(*v);
    if (v->is_array()) {
        QStringList partes;
        for (const Json& p : *v)
            partes << json::formaDeTexto(p);
        return partes.join(u'\n');
    }
    return json::formaDeTexto(*v);
}

// The scripts a package manager runs for `nome`, each "name: text" on its own line: the "pre"
// and "post" ones around it where the file has them (npm runs them too).
std::optional<QString> scriptsDoPacote(const QByteArray& bytes, const QString& nome, bool comPrePos) {
    const std::optional<Json> j = json::tentarLer(bytes, 64);
    if (!j || !j->is_object()) return std::nullopt;
    const Json* scripts = json::campo(*j, "scripts");
    if (!scripts || !scripts->is_object()) return std::nullopt;
    QStringList nomes{nome};
    if (comPrePos) nomes = QStringList{u"pre"_s + nome, nome, u"post"_s + nome};
    QStringList linhas;
    for (const QString& n : std::as_const(nomes))
        if (const std::optional<QString> t = textoDoScript(*scripts, n)) linhas << n + u": "_s + *t;
    if (linhas.isEmpty()) return std::nullopt;
    return linhas.join(u'\n');
}

OrigemDoComando origemBloqueando(const QString& pasta, const QString& comando) {
    OrigemDoComando r;
    const QStringList palavras = comando.split(u' ', Qt::SkipEmptyParts);
    const QString programa = palavras.value(0);
    // A package script: the file's scripts are what runs.
    const bool npm =
        (programa == u"npm" || programa == u"yarn" || programa == u"pnpm") && palavras.size() >= 2;
    if (npm || programa == u"composer") {
        const QString arquivo = npm ? u"package.json"_s : u"composer.json"_s;
        const QString nome = palavras.value(1) == u"run" ? palavras.value(2) : palavras.value(1);
        r.arquivo = arquivo;
        if (const std::optional<QByteArray> bytes = lerDoProjeto(pasta, arquivo)) {
            r.script = scriptsDoPacote(*bytes, nome, npm);
            r.impressao = cifra::sha256Hex(r.script.value_or(QString()).toUtf8());
        }
        return r;
    }
    // A build tool: its build files say what runs (they may run code of the repository).
    QStringList candidatos;
    if (programa == u"./gradlew" || programa == u"gradle")
        candidatos = {u"build.gradle"_s, u"build.gradle.kts"_s, u"settings.gradle"_s,
                      u"settings.gradle.kts"_s};
    else if (programa == u"mvn")
        candidatos = {u"pom.xml"_s};
    else if (programa == u"cargo")
        candidatos = {u"Cargo.toml"_s, u"build.rs"_s};
    else if (programa == u"go")
        candidatos = {u"go.mod"_s};
    else if (programa == u"python" || programa == u"pytest")
        candidatos = {u"pyproject.toml"_s, u"requirements.txt"_s, u"conftest.py"_s};
    else if (programa == u"flutter" || programa == u"dart")
        candidatos = {u"pubspec.yaml"_s};
    QByteArray juntos;
    QStringList achados;
    for (const QString& c : std::as_const(candidatos))
        if (const std::optional<QByteArray> bytes = lerDoProjeto(pasta, c)) {
            achados << c;
            juntos += c.toUtf8() + '\0' + QByteArray::number(bytes->size()) + '\0' + *bytes;
        }
    r.arquivo = achados.join(u", "_s);
    r.impressao = cifra::sha256Hex(juntos);
    return r;
}

QString marca(const QString& pasta, const QString& comando, const QString& impressao) {
    const QString real = nucleo::caminhoReal(pasta);
    return cifra::sha256Hex(
        (QDir::cleanPath(real.isEmpty() ? pasta : real) + u'\n' + comando + u'\n' + impressao).toUtf8());
}

} // namespace

QCoro::Task<OrigemDoComando> origem(QString pasta, QString comando) {
    co_return co_await nucleo::executar(
        [pasta, comando](nucleo::Andamento&) { return origemBloqueando(pasta, comando); });
}

bool aprovado(Store& loja, const QString& pasta, const QString& comando, const QString& impressao) {
    return loja.preferencias()
        .lerLista(kChave)
        .value_or(QStringList())
        .contains(marca(pasta, comando, impressao));
}

QCoro::Task<> aprovar(Store& loja, QString pasta, QString comando, QString impressao) {
    QStringList lista = loja.preferencias().lerLista(kChave).value_or(QStringList());
    const QString nova = marca(pasta, comando, impressao);
    lista.removeAll(nova);
    lista << nova;
    while (lista.size() > kAprovacoesGuardadas)
        lista.removeFirst();
    co_await loja.preferencias().gravar(kChave, lista);
}

} // namespace comando_de_teste
