#include "core/documentos/notebook_jupyter.h"

#include "core/base/json.h"

using namespace Qt::StringLiterals;

NotebookJupyter NotebookJupyter::ler(const QString& texto) {
    const Json j = json::ler(texto.toStdString());
    const Json* versao = json::campo(j, "nbformat");
    const Json* celulas = json::campo(j, "cells");
    if (!j.is_object() || !versao || !versao->is_number_integer() || versao->get<int>() != 4 || !celulas ||
        !celulas->is_array())
        throw json::ErroDeFormato("notebook em formato desconhecido");
    NotebookJupyter n;
    for (const Json& c : *celulas) {
        if (!c.is_object()) continue;
        CelulaDeNotebook celula;
        const Json* tipo = json::campo(c, "cell_type");
        celula.tipo = tipo ? json::formaDeTexto(*tipo) : u"code"_s;
        const Json* fonte = json::campo(c, "source");
        if (fonte && fonte->is_array()) {
            for (const Json& parte : *fonte)
                celula.fonte += json::formaDeTexto(parte);
        } else if (fonte) {
            celula.fonte = json::formaDeTexto(*fonte);
        }
        n.celulas << celula;
    }
    return n;
}

QString NotebookJupyter::renderizar() const {
    QStringList blocos;
    for (qsizetype i = 0; i < celulas.size(); ++i)
        blocos << u"# Célula "_s + QString::number(i + 1) + u" ("_s + celulas[i].tipo + u")\n"_s +
                      celulas[i].fonte;
    return blocos.join(u"\n\n"_s);
}
