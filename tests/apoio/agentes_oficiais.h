#pragma once

// Stand-ins of the vendors' command-line agents for a runtime turn: one sh script per vendor
// that writes down the arguments it got (one per line, NUL-separated in "<name>.argv") and
// its whole standard input ("<name>.stdin"), then prints the JSON lines that vendor prints
// for a short turn. A home folder of their own becomes HOME, and PATH holds only a folder
// of fakes where a recording `which` hands over to the real one, so a test can tell
// whether PATH was asked at all.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace apoio {

class AgentesOficiais {
public:
    AgentesOficiais() : _homeAntes(qgetenv("HOME")), _pathAntes(qgetenv("PATH")) {
        QDir().mkpath(noPath());
        const QString which = QStandardPaths::findExecutable(QStringLiteral("which"));
        escrever(noPath() + QStringLiteral("/which"), "echo \"$1\" >> '" + registro().toUtf8() +
                                                          "/which.vezes'\nexec '" + which.toUtf8() +
                                                          "' \"$@\"\n");
        // The stand-ins' own needs (cat writes down standard input).
        for (const char* p : {"cat", "sh"}) {
            const QString real = QStandardPaths::findExecutable(QString::fromLatin1(p));
            QFile::link(real, noPath() + u'/' + QString::fromLatin1(p));
        }
        qputenv("HOME", casa().toUtf8());
        qputenv("PATH", noPath().toUtf8());
    }
    ~AgentesOficiais() {
        qputenv("HOME", _homeAntes);
        qputenv("PATH", _pathAntes);
    }

    QString casa() const { return _casa.path(); }
    // The only PATH entry.
    QString noPath() const { return _casa.path() + QStringLiteral("/sistema/bin"); }
    // Where every stand-in writes what it saw.
    QString registro() const { return _casa.path(); }

    // The vendor's stand-in as `pasta`/`nome` (folders made as needed); `comando` picks the
    // JSON lines: "codex", "claude", "gemini", "copilot", "qwen" or "muse".
    QString instalar(const QString& pasta, const QString& nome, const QString& comando) {
        QDir().mkpath(pasta);
        const QString caminho = pasta + u'/' + nome;
        const QByteArray r = registro().toUtf8();
        const QByteArray n = nome.toUtf8();
        escrever(caminho, "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + r + "/" + n +
                              ".argv'\n"
                              "cat > '" +
                              r + "/" + n + ".stdin'\n" + "cat <<'FIM'\n" + linhasDe(comando) + "FIM\n");
        return caminho;
    }

    // The arguments the stand-in `nome` got on its last run.
    QStringList argumentos(const QString& nome) const {
        QByteArray bytes = ler(nome + QStringLiteral(".argv"));
        if (bytes.endsWith('\0')) bytes.chop(1);
        QStringList lista;
        if (bytes.isEmpty() && !QFile::exists(registro() + u'/' + nome + QStringLiteral(".argv")))
            return lista;
        for (const QByteArray& a : bytes.split('\0'))
            lista << QString::fromUtf8(a);
        return lista;
    }
    QByteArray entrada(const QString& nome) const { return ler(nome + QStringLiteral(".stdin")); }
    // How often `which` ran.
    int vezesDoWhich() const { return int(ler(QStringLiteral("which.vezes")).count('\n')); }

    // What each vendor prints for a turn that runs one command and answers in two steps.
    static QByteArray linhasDe(const QString& comando) {
        if (comando == u"codex")
            return R"({"type":"thread.started","thread_id":"t-1"}
{"type":"turn.started"}
{"type":"item.started","item":{"id":"item_0","type":"command_execution","command":"bash -lc ls","aggregated_output":"","exit_code":null,"status":"in_progress"}}
{"type":"item.completed","item":{"id":"item_0","type":"command_execution","command":"bash -lc ls","aggregated_output":"a.txt\n","exit_code":0,"status":"completed"}}
{"type":"item.completed","item":{"id":"item_1","type":"agent_message","text":"Vou verificar."}}
{"type":"item.completed","item":{"id":"item_2","type":"agent_message","text":"Vou verificar. Pronto."}}
{"type":"turn.completed","usage":{"input_tokens":10,"output_tokens":5}}
)";
        if (comando == u"claude" || comando == u"qwen")
            return R"({"type":"system","subtype":"init","model":"sonnet"}
{"type":"assistant","message":{"role":"assistant","model":"claude-sonnet-5 ","content":[{"type":"thinking","thinking":"pensando"},{"type":"text","text":"Olá"},{"type":"tool_use","id":"t1","name":"Read","input":{}},{"type":"text","text":"mundo"}]}}
{"type":"user","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"x"}]}}
{"type":"result","subtype":"success","result":"Olá\nmundo"}
)";
        if (comando == u"gemini")
            return R"({"type":"init","session_id":"s","model":"gemini-3-pro"}
{"type":"message","role":"user","content":"pergunta"}
{"type":"message","role":"assistant","content":"Resposta","delta":true}
{"type":"result","status":"success"}
)";
        if (comando == u"copilot")
            return R"({"type":"session.start","data":{}}
{"type":"assistant.message_delta","data":{"content":"Oi"}}
{"type":"assistant.message","data":{"content":"Oi, tudo certo."}}
)";
        if (comando == u"muse")
            return R"({"payload_type":"run.started","payload":{}}
{"type":"ignorado","payload_type":"run.output.delta","payload":{"text":"Feito"}}
{"payload_type":"run.output.delta","payload":{"text":" agora."}}
)";
        return {};
    }

private:
    static void escrever(const QString& caminho, const QByteArray& corpo) {
        QFile f(caminho);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("#!/bin/sh\n" + corpo);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QByteArray ler(const QString& nome) const {
        QFile f(registro() + u'/' + nome);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir _casa;
    QByteArray _homeAntes;
    QByteArray _pathAntes;
};

} // namespace apoio
