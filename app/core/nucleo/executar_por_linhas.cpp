/*
 * Splits a run's output into lines while the runner collects it, and builds the environment for
 * children that need the proxy settings. Each piece from the runner is decoded and added to a
 * pending text, from which finished lines are delivered; the remainder is settled once the run's
 * result is known.
 */
#include "core/nucleo/executar_por_linhas.h"

#include <QProcessEnvironment>
#include <QStringDecoder>
#include <memory>

using namespace Qt::StringLiterals;

namespace nucleo {

QCoro::Task<Resultado> executarPorLinhas(Pedido pedido, Limites limites, std::function<void(QString)> aoLinha) {
    struct Linhas {
        QStringDecoder utf8{QStringDecoder::Utf8};
        QString pendente;
        std::function<void(QString)> aoLinha;

        void entregar(bool fim) {
            qsizetype de = 0;
            qsizetype i;
            // Moves an offset and cuts the consumed text once after the loop. Pieces "ab\ncd" and
            // "e\n" deliver "ab", then "cde".
            while ((i = pendente.indexOf(u'\n', de)) >= 0) {
                const QString linha = pendente.mid(de, i - de).trimmed();
                de = i + 1;
                if (!linha.isEmpty() && aoLinha) aoLinha(linha);
            }
            pendente.remove(0, de);
            if (fim) {
                const QString resto = std::exchange(pendente, {}).trimmed();
                if (!resto.isEmpty() && aoLinha) aoLinha(resto);
            }
        }
    };
    // Shared between the callback handed to the runner and this coroutine, which still needs the
    // pending text after the run.
    auto linhas = std::make_shared<Linhas>();
    linhas->aoLinha = std::move(aoLinha);
    std::function<void(const QByteArray&)> aoPedaco = [linhas](const QByteArray& pedaco) {
        linhas->pendente += linhas->utf8.decode(pedaco);
        linhas->entregar(false);
    };
    Resultado r = co_await executar(std::move(pedido), limites, QByteArray(), std::move(aoPedaco));
    linhas->pendente += linhas->utf8.decode(QByteArrayView());
    linhas->entregar(r.completo());
    co_return r;
}

QMap<QString, QString> ambienteComProxy() {
    QMap<QString, QString> m;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& nome : env.keys())
        m.insert(nome, env.value(nome));
    return ambienteComProxy(m);
}

QMap<QString, QString> ambienteComProxy(const QMap<QString, QString>& aplicacao) {
    QMap<QString, QString> ambiente = ambienteBase(aplicacao);
    for (auto i = aplicacao.cbegin(); i != aplicacao.cend(); ++i) {
        const QString nome = i.key().toUpper();
        // The name is compared in upper case but inserted as spelled, so https_proxy and
        // HTTPS_PROXY can both be present with different values. Inserting after the base lets
        // these values win.
        if (nome == u"HTTP_PROXY" || nome == u"HTTPS_PROXY" || nome == u"NO_PROXY") ambiente.insert(i.key(), i.value());
    }
    return ambiente;
}

} // namespace nucleo
