#pragma once

// The tests of the file tools share this check: each call is refused because its path
// leaves the project.

#include "core/ferramentas/ferramentas.h"

#include <QList>
#include <QString>
#include <functional>

#include <gtest/gtest.h>

namespace confinamento_teste {

struct ChamadaForaDoProjeto {
    const char* ferramenta;
    Json argumentos;
};

inline void esperarRecusas(const std::function<Acao(const QString&, const Json&)>& rodar,
                           const QList<ChamadaForaDoProjeto>& chamadas) {
    for (const ChamadaForaDoProjeto& c : chamadas) {
        SCOPED_TRACE(json::texto(c.argumentos).toStdString());
        const Acao a = rodar(QString::fromLatin1(c.ferramenta), c.argumentos);
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.saida.contains(QStringLiteral("A operação precisa ficar dentro do projeto.")))
            << a.saida.toStdString();
    }
}

} // namespace confinamento_teste
