#include "core/projetos/git_paralelo.h"

#include "core/base/espera_com_prazo.h"
#include "core/projetos/isolamento_git.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringDecoder>
#include <memory>

using namespace Qt::StringLiterals;
using git_paralelo::ResultadoBrutoDeGit;

namespace {

QProcessEnvironment ambienteBase(const QString& programa) {
    const QProcessEnvironment herdado = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment env;
    // Only what finding programs, the person's own git identity and the forges' stored
    // sign-in need.
    for (const char* nome : {"PATH", "HOME", "USER", "LOGNAME", "TMPDIR", "XDG_CONFIG_HOME"})
        if (herdado.contains(QString::fromLatin1(nome)))
            env.insert(QString::fromLatin1(nome), herdado.value(QString::fromLatin1(nome)));
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    env.insert(u"GIT_TERMINAL_PROMPT"_s, u"0"_s);
    env.insert(u"GIT_EDITOR"_s, u"true"_s);
    env.insert(u"GIT_SEQUENCE_EDITOR"_s, u"true"_s);
    env.insert(u"GIT_MERGE_AUTOEDIT"_s, u"no"_s);
    env.insert(u"GIT_PAGER"_s, u"cat"_s);
    env.insert(u"PAGER"_s, u"cat"_s);
    if (programa == u"gh") {
        env.insert(u"GH_PROMPT_DISABLED"_s, u"1"_s);
        env.insert(u"GH_NO_UPDATE_NOTIFIER"_s, u"1"_s);
    } else if (programa == u"glab") {
        env.insert(u"GLAB_SEND_TELEMETRY"_s, u"false"_s);
        env.insert(u"GLAB_CHECK_UPDATE"_s, u"false"_s);
        env.insert(u"NO_PROMPT"_s, u"true"_s);
    }
    return env;
}

QString decodificar(const QByteArray& bytes, bool& invalido) {
    QStringDecoder d(QStringDecoder::Utf8);
    QString texto = d.decode(bytes);
    if (d.hasError()) invalido = true;
    return texto;
}

QCoro::Task<ResultadoBrutoDeGit> rodarBruto(QString programa, QStringList argumentos, QString pasta,
                                            QHash<QString, QString> ambiente) {
    auto processo = std::make_unique<QProcess>();
    processo->setWorkingDirectory(pasta);
    QProcessEnvironment env = ambienteBase(programa);
    for (auto i = ambiente.cbegin(); i != ambiente.cend(); ++i)
        env.insert(i.key(), i.value());
    processo->setProcessEnvironment(env);
    processo->setStandardInputFile(QProcess::nullDevice());
    processo->start(programa, argumentos, QIODevice::ReadOnly);
    const bool terminou =
        co_await espera_com_prazo::fimDoProcessoOuPrazo(processo.get(), git_paralelo::kPrazoMs);
    if (!terminou) {
        processo->kill();
        processo->waitForFinished(1'000);
        throw std::runtime_error("Prazo do Git esgotado");
    }
    if (processo->error() == QProcess::FailedToStart)
        throw std::runtime_error(QString(programa + u": "_s + processo->errorString()).toStdString());
    ResultadoBrutoDeGit r;
    r.codigo = processo->exitStatus() == QProcess::NormalExit ? processo->exitCode() : -1;
    r.saida = processo->readAllStandardOutput();
    r.erro = QString::fromUtf8(processo->readAllStandardError());
    co_return r;
}

QCoro::Task<ResultadoDeProcesso> rodarCru(QString programa, QStringList argumentos, QString pasta) {
    auto processo = std::make_unique<QProcess>();
    processo->setWorkingDirectory(pasta);
    processo->setProcessEnvironment(ambienteBase(programa));
    processo->setStandardInputFile(QProcess::nullDevice());
    processo->start(programa, argumentos, QIODevice::ReadOnly);
    const bool terminou =
        co_await espera_com_prazo::fimDoProcessoOuPrazo(processo.get(), git_paralelo::kPrazoMs);
    if (!terminou) {
        processo->kill();
        processo->waitForFinished(1'000);
        throw std::runtime_error("Prazo do Git esgotado");
    }
    if (processo->error() == QProcess::FailedToStart)
        throw std::runtime_error(QString(programa + u": "_s + processo->errorString()).toStdString());
    ResultadoDeProcesso r;
    r.codigo = processo->exitStatus() == QProcess::NormalExit ? processo->exitCode() : -1;
    r.saida = decodificar(processo->readAllStandardOutput(), r.textoInvalido);
    r.erro = decodificar(processo->readAllStandardError(), r.textoInvalido);
    co_return r;
}

const QStringList& comandosQueAssinam() {
    static const QStringList c{u"commit"_s, u"merge"_s, u"rebase"_s, u"cherry-pick"_s, u"revert"_s, u"am"_s};
    return c;
}

} // namespace

namespace git_paralelo {

QStringList opcoesSeguras(const QStringList& filtros, const QStringList& drivers) {
    QStringList o{u"--no-pager"_s,
                  u"-c"_s,
                  u"core.hooksPath=/dev/null"_s,
                  u"-c"_s,
                  u"core.fsmonitor=false"_s,
                  u"-c"_s,
                  u"core.untrackedCache=false"_s,
                  u"-c"_s,
                  u"submodule.recurse=false"_s,
                  u"-c"_s,
                  u"credential.helper="_s,
                  u"-c"_s,
                  u"core.askPass="_s};
    for (const QString& f : filtros)
        o << u"-c"_s << u"filter."_s + f + u".clean="_s << u"-c"_s << u"filter."_s + f + u".smudge="_s
          << u"-c"_s << u"filter."_s + f + u".process="_s << u"-c"_s
          << u"filter."_s + f + u".required=false"_s;
    for (const QString& d : drivers)
        o << u"-c"_s << u"merge."_s + d + u".driver=false"_s;
    return o;
}

namespace {

// The options that switch off the repository's own programs, its filters and merge
// drivers read with the programs already off.
QCoro::Task<QStringList> opcoesSegurasPara(QString pasta) {
    QStringList filtros, drivers;
    const QStringList leitura =
        opcoesSeguras({}, {}) + QStringList{u"config"_s, u"--get-regexp"_s,
                                            u"^(filter|merge)\\..*\\.(clean|smudge|process|driver)$"_s};
    const ResultadoDeProcesso config = co_await rodarCru(u"git"_s, leitura, pasta);
    // 1: nothing matched; other codes outside a repository are left to the command itself.
    if (config.codigo == 0) {
        static const QRegularExpression linha(u"^(filter|merge)\\.(.+)\\.(clean|smudge|process|driver) "_s);
        for (const QString& l : config.saida.split(u'\n', Qt::SkipEmptyParts)) {
            const auto m = linha.match(l);
            if (!m.hasMatch()) continue;
            QStringList& lista = m.captured(1) == u"filter" ? filtros : drivers;
            if (!lista.contains(m.captured(2))) lista << m.captured(2);
        }
    } else if (config.codigo > 1 && config.erro.contains(u"bad config"_s, Qt::CaseInsensitive)) {
        throw FalhaGitParalelo(u"config_git"_s, config.erro.trimmed());
    }
    co_return opcoesSeguras(filtros, drivers);
}

} // namespace

QCoro::Task<ResultadoBrutoDeGit> executarGitBruto(QStringList argumentos, QString pasta,
                                                 QHash<QString, QString> ambiente) {
    const QStringList seguras = co_await opcoesSegurasPara(pasta);
    co_return co_await rodarBruto(u"git"_s, seguras + argumentos, pasta, std::move(ambiente));
}

QCoro::Task<ResultadoDeProcesso> executarGitLocal(QString programa, QStringList argumentos, QString pasta) {
    if (programa != u"git") co_return co_await rodarCru(programa, argumentos, pasta);
    const QStringList seguras = co_await opcoesSegurasPara(pasta);

    const QString sub = argumentos.value(0);
    if (comandosQueAssinam().contains(sub) && !argumentos.contains(u"--abort"_s)) {
        const QStringList pergunta =
            seguras + QStringList{u"config"_s, u"--bool"_s, u"--get"_s, u"commit.gpgSign"_s};
        const ResultadoDeProcesso assina = co_await rodarCru(u"git"_s, pergunta, pasta);
        if (assina.codigo == 0 && assina.saida.trimmed() == u"true")
            throw FalhaGitParalelo(u"assinatura_git"_s);
    }
    const QStringList tudo = seguras + argumentos;
    ResultadoDeProcesso r = co_await rodarCru(u"git"_s, tudo, pasta);
    if (r.codigo != 0 && r.erro.contains(u"external filter"_s))
        throw FalhaGitParalelo(u"filtro_git"_s, r.erro.trimmed());
    co_return r;
}

} // namespace git_paralelo
