#pragma once

// The Json operations nearly every compile makes, made once in the precompiled header that
// the library and the tests compile with (LUMORA_CABECALHOS_COMUNS in the top CMakeLists.txt)
// instead of again in each compile: the class itself and its copies, moves, objects, arrays,
// keys, comparisons and text. The function below is never called; it only names them.

#include "core/base/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <string>
#include <utility>

namespace json::detalhe {

inline void instanciasComuns() {
    Json objeto = Json::object();
    Json lista = Json::array();
    Json copia = objeto;
    Json movido = std::move(copia);
    copia = movido;
    movido = std::move(copia);
    objeto["chave"] = Json("texto");
    objeto["inteiro"] = 1;
    objeto["grande"] = qint64(1);
    objeto["real"] = 1.0;
    objeto["sim"] = true;
    objeto["nada"] = nullptr;
    objeto[std::string("chave")] = std::string("texto");
    lista.push_back(objeto);
    lista.push_back(Json(1));
    lista.emplace_back(objeto);
    const Json& lido = objeto;
    (void)lido["chave"];
    (void)lido.at("chave");
    (void)lista[0];
    (void)lido.contains("chave");
    (void)lido.find("chave");
    (void)lido.value("chave", std::string());
    (void)lido.value("inteiro", qint64(0));
    (void)lido.value("inteiro", 0);
    (void)lido.value("sim", false);
    (void)lido.value("real", 0.0);
    (void)lido.get<std::string>();
    (void)lido.get<qint64>();
    (void)lido.get<int>();
    (void)lido.get<bool>();
    (void)lido.get<double>();
    (void)lido.get_ref<const std::string&>();
    for (const auto& item : lido.items()) (void)item.value();
    for (const auto& valor : lista) (void)valor.is_object();
    (void)(lido == movido);
    (void)(lido != movido);
    (void)(lido == "texto");
    (void)lido.dump();
    (void)lido.size();
    (void)lido.empty();
    objeto.erase("chave");
    std::optional<Json> talvez;
    talvez = objeto;
    std::optional<Json> outro = talvez;
    (void)(talvez == outro);
    QList<Json> valores;
    valores << objeto;
    valores.append(lista);
    QList<Json> copias = valores;
    QHash<QString, Json> porNome;
    porNome.insert(QString(), objeto);
    (void)porNome.value(QString());
}

} // namespace json::detalhe
